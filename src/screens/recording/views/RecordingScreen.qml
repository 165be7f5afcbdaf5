import QtQuick
import Sorv.Look
import Sorv.Kit
import Sorv.Recording
import Sorv.Settings
import Sorv.Share
import Sorv.Video
import Sorv.Effects
import Sorv.VideoScreen

// One open sketch: the canvas with its chrome in marked slots, the status stack, and the sheet
// host over everything. Each slot's component takes what it needs from `controller`, `session`
// and `engine` as properties.
Item {
    id: root

    // The open screen, handed over by the root view.
    property RecordingScreenController controller
    readonly property var session: controller ? controller.session : null
    readonly property var look: controller ? controller.look : null
    // The sheet shown over the screen, and the session settings as a sheet or a panel.
    readonly property var sheets: controller ? controller.sheets : null
    readonly property var engine: controller ? controller.engine : null
    readonly property var status: controller ? controller.status : null
    // The ways out: share targets, sign-in, compose, the share sheet and the sibling-app alert.
    readonly property var share: controller ? controller.share : null
    // The screen video: its export panel, card, share sheet and stop control, and the chrome
    // while it records (VideoScreenController).
    readonly property var video: controller ? controller.video : null
    readonly property bool barShown: video ? video.navigationBarShown : true
    readonly property string bottomChrome: video ? video.bottomChrome : (minimalUI ? "minimal" : "full")
    // Compact width: sheets cover the window instead of floating as a panel.
    readonly property bool compact: sheets ? sheets.compact : false

    focus: true

    // Zen mode, the transport's layout: play, the pad and record (the stored default), or the moon
    // row with the full transport bar.
    readonly property bool minimalUI: look ? look.minimalUI : true

    // The controls' shared state: the open moon menu; the transport and the moons are the
    // controller's.
    readonly property var transport: controller ? controller.transport : null
    readonly property var moons: controller ? controller.moons : null
    // The open sketch's name as the window's title shows it.
    readonly property string sketchTitle: topBar.model.displayName

    // Ctrl+N here: a new sketch, when the bar offers its own button for one.
    function newSketch() {
        if (new Set(topBar.model.trailingButtons).has("newSketch") && root.controller)
            root.controller.newProject()
    }
    MoonMenuState { id: activeMoon }
    Binding { target: root.transport; property: "haptics"; value: KitServices.haptics; when: root.transport !== null }
    onWidthChanged: if (sheets) sheets.setWidth(width)
    Binding { target: root.video; property: "minimalUI"; value: root.minimalUI; when: root.video !== null }
    // A stop keeps the whole window.
    Binding { target: root.video; property: "windowSize"; value: Qt.size(root.width, root.height); when: root.video !== null }
    onControllerChanged: if (sheets) sheets.setWidth(width)

    // Behind the top bar; the canvas host below it draws its own background.
    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: canvasHostSlot.top }
        color: SorvTheme.bg
    }

    // ---- Slot: canvas host (the canvas, its gestures and the frame tick); the canvas ends above the
    // bottom chrome ----
    Item {
        id: canvasHostSlot
        objectName: "canvasHostSlot"
        anchors { left: parent.left; right: parent.right; top: topBarSlot.bottom; bottom: parent.bottom }

        RecordingCanvasHost {
            id: canvasHost
            objectName: "canvasHost"
            anchors.fill: parent
            canvas: root.controller ? root.controller.canvas : null
            bottomInset: bottomBarSlot.height + transportBarSlot.height
        }
        Binding {
            target: root.controller ? root.controller.canvas : null
            property: "reduceMotion"
            value: KitServices.reduceMotion
            when: root.controller !== null
        }
    }

    // ---- Slot: top bar and toolbar ----
    Item {
        id: topBarSlot
        objectName: "topBarSlot"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: root.barShown ? 56 : 0
        visible: root.barShown

        RecordingTopBar {
            id: topBar
            objectName: "topBar"
            anchors.fill: parent
            session: root.session
            sheetHost: root.sheets
            onLibraryRequested: if (root.controller) root.controller.leave()
            onNewSketchRequested: if (root.controller) root.controller.newProject()
            onSessionSettingsRequested: if (root.sheets) root.sheets.sessionSettingsShown = true
            ownsVideoCapture: root.video ? root.video.ownsCapture : false
            videoRecording: root.video ? root.video.isRecording : false
            videoProcessing: root.video ? root.video.isProcessing : false
            anyVideoBusy: root.video ? root.video.captureBusy : false
            onStopVideoRequested: root.video.stopForExit()
        }
    }

    // ---- Slot: status stack and engine card, 64 from the top (just under the top bar); 104 while
    // this sketch's screen video records, and always clear of the video's stop control ----
    Item {
        id: statusSlot
        objectName: "statusSlot"
        readonly property bool capturing: root.video ? root.video.ownsCapture && root.video.isRecording : false
        readonly property real topInset: capturing ? Math.max(104, videoStop.y + videoStop.height + 8) : 64
        anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: topInset }
        Behavior on anchors.topMargin { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
        width: Math.min(parent.width - 32, 520)
        height: statusStack.height + videoCard.height + (videoCard.visible ? 8 : 0)

        RecordingStatusStack {
            id: statusStack
            width: parent.width
            status: root.status
        }
        VideoStatusCard {
            id: videoCard
            anchors.top: statusStack.bottom
            video: root.video
        }
    }

    // ---- Slot: transport bar (at the bottom, under the timeline strip) ----
    Item {
        id: transportBarSlot
        objectName: "transportBarSlot"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        visible: root.bottomChrome !== "none"
        height: visible ? transportBar.implicitHeight + 12 : 0

        TransportBar {
            id: transportBar
            objectName: "transportBar"
            // The window's width: the minimal cluster keeps its own 24 from the sides, the full bar's
            // capsule reaches them and its readout stands 24 in.
            anchors { left: parent.left; right: parent.right; top: parent.top }
            transport: root.transport
            sheetHost: root.sheets
            minimal: root.bottomChrome === "minimal"
            // The frame tick refreshes the readout.
            currentTimeText: canvasHost.canvas ? canvasHost.canvas.displayCurrentTimeStr : "0:00"
        }
    }

    // ---- Slot: bottom bar, the timeline strip and (full) the moon row over the transport ----
    Item {
        id: bottomBarSlot
        objectName: "bottomBarSlot"
        anchors { left: parent.left; right: parent.right; bottom: transportBarSlot.top }
        visible: root.bottomChrome !== "none"
        height: visible ? bottomBar.implicitHeight : 0

        RecordingBottomBar {
            id: bottomBar
            objectName: "bottomBar"
            anchors.fill: parent
            canvas: canvasHost.canvas
            minimalUI: root.bottomChrome === "minimal"
            moons: root.moons
            transportControls: root.transport
            menuState: activeMoon
            sheetHost: root.sheets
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
            tint: root.transport ? root.transport.sketchColor : SorvTheme.currentAccent
        }
    }

    // ---- The screen video's own chrome, over everything in the window (sheets included). The
    // video's picture is taken just beneath it, so its stop control stays out of the video ----
    Item {
        objectName: "videoChrome"
        // The window's own root item (always the window's size), above its popup layer too.
        parent: root.Window.window ? root.Window.window.contentItem : root
        anchors.fill: parent
        z: 2000000

        VideoFrameTap { anchors.fill: parent }
        VideoStopControl {
            id: videoStop
            anchors { right: parent.right; rightMargin: 18 }
            y: Math.max(54, canvasHostSlot.y + 8)
            visible: root.video ? root.video.stopControlShown : false
            onStopRequested: root.video.stopForExit()
        }
    }

    // ---- Session settings: a panel over the canvas in a regular width (a sheet when compact) ----
    SessionSettingsPanel {
        objectName: "sessionSettingsPanel"
        anchors.fill: canvasHostSlot
        z: 50
        shown: root.sheets ? root.sheets.sessionSettingsPanel : false
        controller: root.controller ? root.controller.settings : null
        onCloseRequested: root.sheets.sessionSettingsShown = false
    }
    // The settings' ways out, as a sheet or as the panel: each closes the settings and shows what
    // it asked for once they have gone.
    Connections {
        target: root.controller ? root.controller.settings : null
        function onOpenFXRequested() { root.sheets.presentAfterHandOff("effects") }
        function onOpenAudioRequested() { root.sheets.presentAfterHandOff("audioSettings") }
        // The export video panel opens once the settings have gone.
        function onOpenExportRequested() {
            root.sheets.dismiss()
            root.video.openExportPanel()
        }
        function onClearRequested() { root.controller.confirmClearAfterHandOff() }
    }

    // ---- Sheet host: the sheet named by sheets.presentedSheet ----
    Item {
        id: sheetHost
        objectName: "sheetHost"
        anchors.fill: parent
        visible: sheetLoader.item !== null

        // Sheet names and what each shows; a sheet closes through sheets.dismiss().
        readonly property var sheets: ({
            "settings": settingsSheet,
            "effects": effectsSheet,
            "audioSettings": audioSettingsSheet,
            "shareTargets": shareTargetsSheet,
            "signIn": signInSheet,
            "compose": composeSheet,
            "exportShare": exportShareSheet,
            "videoConfig": exportVideoSheet,
            "videoShare": videoShareSheet
        })
        readonly property string name: root.sheets ? root.sheets.presentedSheet : ""
        // The ways out's sheets stand at half the window's height (taller only when their content needs it).
        readonly property bool halfHeight: new Set(["shareTargets", "signIn", "compose", "exportShare", "videoConfig", "videoShare"]).has(name)
        // A post that renders or uploads keeps its compose sheet up against Escape and a click beside it;
        // its close button still closes it.
        readonly property bool holds: name === "compose" && root.share !== null && root.share.isWorking

        function dismissBeside() {
            if (!sheetHost.holds)
                root.sheets.dismiss()
        }

        Rectangle {
            objectName: "sheetBackdrop"
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.45)
            // It takes the wheel too: the canvas behind a sheet neither scrolls nor zooms.
            MouseArea {
                anchors.fill: parent
                onClicked: sheetHost.dismissBeside()
                onWheel: wheel => wheel.accepted = true
            }
        }

        FocusScope {
            id: sheetFrame
            objectName: "sheetFrame"
            readonly property real fullHeight: root.compact ? parent.height : Math.min(parent.height - 48, 720)
            // Centred; a half-height sheet in a compact window rises from the bottom edge.
            x: (parent.width - width) / 2
            y: root.compact && sheetHost.halfHeight ? parent.height - height : (parent.height - height) / 2
            width: root.compact ? parent.width : Math.min(parent.width - 48, 560)
            height: sheetHost.halfHeight
                    ? Math.min(fullHeight, Math.max(parent.height / 2, (sheetLoader.item as Item)?.implicitHeight ?? 0))
                    : fullHeight
            focus: sheetHost.visible
            Keys.onEscapePressed: sheetHost.dismissBeside()

            Rectangle {
                anchors.fill: parent
                color: SorvTheme.bg
                border.color: SorvTheme.border
                border.width: root.compact ? 0 : 1
                // A click on the sheet that nothing in it takes stays on the sheet: it never
                // reaches the backdrop, whose click closes the sheet.
                MouseArea { anchors.fill: parent }
            }

            RecordingSheetLoader {
                id: sheetLoader
                anchors.fill: parent
                focus: true
                screen: root.controller
                sourceComponent: sheetHost.sheets[sheetHost.name] ?? null
            }

            Connections {
                target: sheetLoader.item
                ignoreUnknownSignals: true
                function onDismissRequested() { root.sheets.dismiss() }
            }
        }
    }

    // ---- Dialogs: the clear confirmation and the sibling-app alert ----
    RecordingDialog {
        objectName: "clearDialog"
        readonly property var texts: root.controller ? root.controller.dialogTexts : ({})
        visible: root.session ? root.session.clearing.confirmClear : false
        title: texts.clearTitle ?? ""
        message: texts.clearMessage ?? ""
        buttons: [{ text: texts.clearAction ?? "", role: "destructive" }, { text: texts.keepAction ?? "", role: "cancel" }]
        onClicked: function (index) {
            root.session.clearing.confirmClear = false
            if (index === 0)
                root.session.clearing.clearSketch()
        }
        onCancelled: root.session.clearing.confirmClear = false
    }

    // The desktop has no store to send anyone to: the alert explains, without a store button.
    RecordingDialog {
        objectName: "vindleAlert"
        readonly property var texts: root.controller ? root.controller.dialogTexts : ({})
        visible: root.share ? root.share.showVindleInstallPrompt : false
        title: root.share ? root.share.installPromptTitle : ""
        message: root.share ? root.share.installPromptMessage : ""
        buttons: [{ text: texts.notNow ?? "", role: "cancel" }]
        onClicked: root.share.showVindleInstallPrompt = false
        onCancelled: root.share.showVindleInstallPrompt = false
    }

    // ---- Sheets: one component per name, each reading the screen through its loader ----
    Component {
        id: settingsSheet
        SessionSettingsSheet {
            readonly property RecordingSheetLoader host: parent as RecordingSheetLoader
            controller: host.screen.settings
            // The sheet's close button (the sheet gives the haptic).
            sheetClose: function () { host.screen.sheets.dismiss() }
        }
    }
    Component {
        id: effectsSheet
        EffectChainSheet {
            readonly property RecordingSheetLoader host: parent as RecordingSheetLoader
            engine: host.screen.engine
            sheetClose: function () { host.screen.sheets.dismiss() }
        }
    }
    Component {
        id: audioSettingsSheet
        AudioSettingsSheet {
            readonly property RecordingSheetLoader host: parent as RecordingSheetLoader
            engine: host.screen.engine
            sheetClose: function () { host.screen.sheets.dismiss() }
        }
    }
    Component {
        id: shareTargetsSheet
        ShareTargetsSheet {
            readonly property RecordingSheetLoader host: parent as RecordingSheetLoader
            objectName: "shareTargetsSheet"
            hasAudio: host.screen.share.hasAudio
            vindleInstalled: host.screen.share.vindleInstalled
            onVindle: host.screen.share.pickVindle()
            onVideo: host.screen.share.pickVideo()
            onPost: host.screen.share.pickPost()
            onSystemShare: host.screen.share.pickSystemShare()
        }
    }
    Component {
        id: signInSheet
        SignInSheet {
            readonly property RecordingSheetLoader host: parent as RecordingSheetLoader
            objectName: "signInSheet"
            reason: host.screen.share.signInReason
            onSignedIn: host.screen.share.signedIn()
        }
    }
    Component {
        id: composeSheet
        ComposeSheet {
            readonly property RecordingSheetLoader host: parent as RecordingSheetLoader
            objectName: "composeSheet"
            controller: host.screen.share
        }
    }
    Component {
        id: exportShareSheet
        QXShareSheet {
            readonly property RecordingSheetLoader host: parent as RecordingSheetLoader
            objectName: "exportShareSheet"
            urls: host.screen.share.exportShare ? host.screen.share.exportShare.urls : []
            note: host.screen.share.exportShare ? host.screen.share.exportShare.note : ""
            fileTitle: host.screen.video ? host.screen.video.shareTitle : ""
            onDismissed: host.screen.sheets.dismiss()
        }
    }
    Component {
        id: exportVideoSheet
        ExportVideoPanel {
            readonly property RecordingSheetLoader host: parent as RecordingSheetLoader
            objectName: "exportVideoPanel"
            video: host.screen.video
            accent: host.screen.transport ? host.screen.transport.sketchColor : SorvTheme.currentAccent
        }
    }
    Component {
        id: videoShareSheet
        VideoShareSheet {
            readonly property RecordingSheetLoader host: parent as RecordingSheetLoader
            objectName: "videoShareSheet"
            video: host.screen.video
            urls: host.screen.video.videoShareUrls
            fileTitle: host.screen.video.shareTitle
            onCompleted: host.screen.video.shareCompleted()
            onHandedOut: host.screen.video.shareHandedOut()
            onDismissed: host.screen.sheets.dismiss()
        }
    }
}
