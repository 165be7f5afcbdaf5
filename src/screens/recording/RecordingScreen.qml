import QtQuick
import Sorv.Look
import Sorv.Kit
import Sorv.Recording
import Sorv.Settings

// One open sketch: the canvas with its chrome in marked slots, the status stack, and the sheet
// host over everything. Each slot's component takes what it needs from `controller`, `session`
// and `engine` as properties.
Item {
    id: root

    // The open screen, handed over by the root view.
    property RecordingScreenController controller
    readonly property var session: controller ? controller.session : null
    readonly property var engine: controller ? controller.engine : null
    readonly property var status: controller ? controller.status : null
    // Compact width: sheets cover the window instead of floating as a panel.
    readonly property bool compact: controller ? controller.compact : false

    focus: true

    // The transport's layout: play, the pad and record (the stored default), or the moon row with
    // the full transport bar.
    property bool minimalUI: true

    // The controls' shared state: the open moon menu, the transport, the moons. The transport lets
    // go of the session and the engine before they go.
    MoonMenuState { id: activeMoon }
    TransportControls {
        id: transportControls
        haptics: KitServices.haptics
        session: root.session
        engine: root.engine
        engineReady: root.controller ? root.controller.engineReady : false
    }
    MoonMenus {
        id: moonMenus
        session: root.session
        engine: root.engine
    }
    Component.onDestruction: transportControls.detach()
    Connections {
        target: root.controller
        function onLeaveRequested() { transportControls.detach() }
    }
    onWidthChanged: if (controller) controller.setWidth(width)
    onControllerChanged: if (controller) controller.setWidth(width)

    Rectangle {
        anchors.fill: parent
        color: SorvTheme.bg
    }

    // ---- Slot: canvas host (the canvas, its gestures and the frame tick) ----
    Item {
        id: canvasHostSlot
        objectName: "canvasHostSlot"
        anchors { left: parent.left; right: parent.right; top: topBarSlot.bottom; bottom: bottomBarSlot.top }

        RecordingCanvasHost {
            id: canvasHost
            objectName: "canvasHost"
            anchors.fill: parent
            session: root.session
            engine: root.engine
            tweaks: root.controller ? root.controller.tweaks : null
        }
    }

    // ---- Slot: top bar and toolbar ----
    Item {
        id: topBarSlot
        objectName: "topBarSlot"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56

        RecordingTopBar {
            id: topBar
            objectName: "topBar"
            anchors.fill: parent
            session: root.session
            sheetHost: root.controller
            onLibraryRequested: if (root.controller) root.controller.leave()
            onNewSketchRequested: if (root.controller) root.controller.newProject()
            onSessionSettingsRequested: if (root.controller) root.controller.sessionSettingsShown = true
        }
    }

    // ---- Slot: status stack and engine card (under the top bar) ----
    Item {
        id: statusSlot
        objectName: "statusSlot"
        anchors { horizontalCenter: parent.horizontalCenter; top: topBarSlot.bottom; topMargin: 8 }
        width: Math.min(parent.width - 32, 520)
        height: statusStack.height

        RecordingStatusStack {
            id: statusStack
            width: parent.width
            status: root.status
        }
    }

    // ---- Slot: transport bar (above the bottom bar) ----
    Item {
        id: transportBarSlot
        objectName: "transportBarSlot"
        anchors { left: parent.left; right: parent.right; bottom: bottomBarSlot.top }
        height: transportBar.implicitHeight + 12

        TransportBar {
            id: transportBar
            objectName: "transportBar"
            anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 12; rightMargin: 12 }
            transport: transportControls
            moons: moonMenus
            menuState: activeMoon
            sheetHost: root.controller
            minimal: root.minimalUI
            // The frame tick refreshes the readout.
            currentTimeText: canvasHost.canvas ? canvasHost.canvas.displayCurrentTimeStr : "0:00"
        }
    }

    // ---- Slot: bottom bar and timeline strip ----
    Item {
        id: bottomBarSlot
        objectName: "bottomBarSlot"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 64

        RecordingBottomBar {
            objectName: "bottomBar"
            anchors.fill: parent
            canvas: canvasHost.canvas
        }
    }

    // ---- Slot: overlays (moon menus, spatial joystick) over the chrome ----
    Item {
        id: overlaysSlot
        objectName: "overlaysSlot"
        anchors.fill: parent

        MoonMenuOverlay {
            x: canvasHostSlot.x
            y: canvasHostSlot.y
            width: canvasHostSlot.width
            height: canvasHostSlot.height
            menuState: activeMoon
        }
        SpatialOverlay {
            x: canvasHostSlot.x + (canvasHostSlot.width - width) / 2
            y: canvasHostSlot.y + (canvasHostSlot.height - height) / 2 - 40
            session: root.session
            engine: root.engine
            tint: transportControls.sketchColor
        }
    }

    // ---- Session settings: a panel over the canvas in a regular width (a sheet when compact) ----
    SessionSettingsPanel {
        objectName: "sessionSettingsPanel"
        anchors.fill: canvasHostSlot
        z: 50
        shown: root.controller ? root.controller.sessionSettingsPanel : false
        sheet: settingsSheet
        onCloseRequested: root.controller.sessionSettingsShown = false
    }

    // ---- Sheet host: the sheet named by controller.presentedSheet ----
    Item {
        id: sheetHost
        objectName: "sheetHost"
        anchors.fill: parent
        visible: sheetLoader.item !== null

        // Sheet names and what each shows; a sheet closes through controller.dismiss().
        readonly property var sheets: ({
            "settings": settingsSheet,
            "effects": effectsSheet,
            "audioSettings": audioSettingsSheet,
            "shareTargets": shareTargetsSheet,
            "signIn": signInSheet,
            "compose": composeSheet,
            "exportShare": exportShareSheet
        })
        readonly property string name: root.controller ? root.controller.presentedSheet : ""

        Rectangle {
            objectName: "sheetBackdrop"
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.45)
            MouseArea {
                anchors.fill: parent
                onClicked: root.controller.dismiss()
            }
        }

        FocusScope {
            id: sheetFrame
            objectName: "sheetFrame"
            anchors.centerIn: parent
            width: root.compact ? parent.width : Math.min(parent.width - 48, 560)
            height: root.compact ? parent.height : Math.min(parent.height - 48, 720)
            focus: sheetHost.visible
            Keys.onEscapePressed: root.controller.dismiss()

            Rectangle {
                anchors.fill: parent
                color: SorvTheme.bg
                border.color: SorvTheme.border
                border.width: root.compact ? 0 : 1
            }

            Loader {
                id: sheetLoader
                anchors.fill: parent
                focus: true
                sourceComponent: sheetHost.sheets[sheetHost.name] ?? null
            }

            Connections {
                target: sheetLoader.item
                ignoreUnknownSignals: true
                function onDismissRequested() { root.controller.dismiss() }
            }
        }
    }

    // ---- Dialogs: the clear confirmation and the sibling-app alert ----
    RecordingDialog {
        objectName: "clearDialog"
        readonly property var texts: root.controller ? root.controller.dialogTexts : ({})
        visible: root.session ? root.session.confirmClear : false
        title: texts.clearTitle ?? ""
        message: texts.clearMessage ?? ""
        buttons: [{ text: texts.clearAction ?? "", role: "destructive" }, { text: texts.keepAction ?? "", role: "cancel" }]
        onClicked: function (index) {
            root.session.confirmClear = false
            if (index === 0)
                root.session.clearSketch()
        }
        onCancelled: root.session.confirmClear = false
    }

    RecordingDialog {
        objectName: "vindleAlert"
        readonly property var texts: root.controller ? root.controller.dialogTexts : ({})
        visible: root.controller ? root.controller.showVindleInstallPrompt : false
        title: texts.vindleTitle ?? ""
        message: texts.vindleMessage ?? ""
        buttons: [{ text: texts.notNow ?? "", role: "cancel" }]
        onClicked: root.controller.showVindleInstallPrompt = false
        onCancelled: root.controller.showVindleInstallPrompt = false
    }

    // A sheet whose view is not in place yet: its frame and its name.
    component PendingSheet: SorvSheetChrome {
        sheetClose: function () { root.controller.dismiss() }
    }

    // ---- Sheets: one component per name ----
    Component {
        id: settingsSheet
        SessionSettingsSheet {
            engine: root.engine
            session: root.session
            sheetClose: function () { root.controller.dismiss() }
            onOpenFX: root.controller.presentAfterHandOff("effects")
            onOpenAudio: root.controller.presentAfterHandOff("audioSettings")
            // No video export panel yet: the settings close.
            onOpenExport: root.controller.dismiss()
            onClear: {
                root.controller.dismiss()
                root.session.confirmClear = true
            }
        }
    }
    Component {
        id: effectsSheet
        EffectChainSheet { engine: root.engine; sheetClose: function () { root.controller.dismiss() } }
    }
    Component {
        id: audioSettingsSheet
        AudioSettingsSheet { engine: root.engine; sheetClose: function () { root.controller.dismiss() } }
    }
    Component { id: shareTargetsSheet; PendingSheet { title: "SHARE" } }         // ShareTargetsSheet
    Component { id: signInSheet; PendingSheet { title: "SIGN IN" } }             // SignInSheet
    Component { id: composeSheet; PendingSheet { title: "POST" } }               // ComposeSheet
    Component { id: exportShareSheet; PendingSheet { title: "SHARE AUDIO" } }    // QXShareSheet of the exported files
}
