import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Sorv.App
import Sorv.Library
import Sorv.Look
import Sorv.Recording
import Sorv.Help
import Sorv.Kit
import Sorv.Showcase

Window {
    id: root
    width: 1180
    height: 820
    visible: true
    // The open sketch's screen while one shows; null over the library.
    readonly property RecordingScreen sketchScreen: stack.currentItem as RecordingScreen
    // The open sketch names the window, as a document does.
    title: sketchScreen && sketchScreen.sketchTitle ? sketchScreen.sketchTitle + " — Sorv" : "Sorv"
    color: SorvTheme.bg
    // The standard controls Qt draws for Sorv (the save and folder dialogs, and whatever control
    // brings no colours of its own) in the vibe's colours, not the style's light defaults.
    palette {
        window: SorvTheme.surface
        // Muted, so it reads on the one part Qt keeps white (the save dialog's folder path) as well.
        windowText: SorvTheme.muted
        base: SorvTheme.bg
        alternateBase: SorvTheme.surface
        text: SorvTheme.text
        button: SorvTheme.surface
        buttonText: SorvTheme.text
        brightText: SorvTheme.text
        highlight: SorvTheme.currentAccent
        highlightedText: SorvTheme.bg
        placeholderText: SorvTheme.muted
        light: Qt.lighter(SorvTheme.surface, 1.6)
        midlight: Qt.lighter(SorvTheme.surface, 1.3)
        mid: SorvTheme.muted
        dark: SorvTheme.muted
        shadow: "black"
        toolTipBase: SorvTheme.surface
        toolTipText: SorvTheme.text
        link: SorvTheme.currentAccent
    }

    // The library says which sketch is open (Library.selected); the recording screen is pushed
    // when it opens and popped when it is left (RecordingScreens.current).

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: libraryPage
    }

    // The library, or the design showcase when SORV_DEMO is "1".
    Component {
        id: libraryPage
        Item {
            objectName: "libraryPage"
            // Every return from a sketch refreshes the family registry (and takes up a request)
            // and gives the list the keys again.
            StackView.onActivated: {
                if (SorvApp.demoMode)
                    return
                Library.appear()
                // Once the stack has done with the focus of the page it shows.
                if (libraryLoader.item)
                    keysLater.request()
            }
            LaterCall {
                id: keysLater
                onDue: (libraryLoader.item as LibraryScreen)?.takeKeys()
            }
            // Made only when it shows (a demo run never makes it).
            Loader {
                id: libraryLoader
                anchors.fill: parent
                active: !SorvApp.demoMode
                sourceComponent: Component { LibraryScreen {} }
            }
            Loader {
                anchors.fill: parent
                active: SorvApp.demoMode
                sourceComponent: DemoView { objectName: "demoView"; closable: false }
            }
        }
    }

    Component {
        id: recordingPage
        RecordingScreen {}
    }

    // One screen at a time: the old screen has been left before the next one is set.
    function followScreens() {
        if (stack.depth > 1)
            stack.pop(null, StackView.Immediate)
        if (RecordingScreens.current)
            stack.push(recordingPage, { controller: RecordingScreens.current }, StackView.Immediate)
    }
    Connections {
        target: RecordingScreens
        function onCurrentChanged() { root.followScreens() }
    }
    // The desktop's keys for the whole window: Ctrl+N makes a new sketch (from the library or a
    // sketch), Ctrl+Q quits through the same path as closing the window.
    Shortcut {
        // Qt 6.4's qmllint finds no QtQuick type by the name StandardKey (a value type's enumeration).
        sequences: [StandardKey.New] // qmllint disable unqualified
        enabled: !SorvApp.demoMode
        onActivated: root.sketchScreen ? root.sketchScreen.newSketch() : Library.createRecording(false)
    }
    Shortcut {
        // By its keys: some platform themes (the offscreen one) bind no key to StandardKey.Quit.
        sequence: "Ctrl+Q"
        onActivated: Qt.quit()
    }

    // A launch asking to record has opened its sketch before this view loaded.
    Component.onCompleted: followScreens()

    // The post's and the screen video's pull-out tabs, over the library and a recording screen
    // alike.
    SorvPulloutColumn {
        objectName: "pulloutColumn"
        anchors { right: parent.right; verticalCenter: parent.verticalCenter; verticalCenterOffset: -182 }
        visible: !SorvApp.demoMode
        models: [PostPullout, VideoPullout]
    }

    // A newly found training step, over the library and a recording screen alike; a tap opens
    // the training sheet.
    QXTrainingTab {
        objectName: "discoveryTab"
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        store: SorvApp.demoMode ? null : Training
    }

    // The onboarding sheets over whatever shows: the training checklists while the training
    // store asks for them, the release notes while the record request gate lets them show.
    SheetPopup {
        shown: Training.showing
        onDismissed: Training.showing = false
        Loader {
            anchors.fill: parent
            active: Training.showing
            sourceComponent: QXTrainingView { onDone: Training.showing = false }
        }
    }
    SheetPopup {
        shown: RecordRequestGate.whatsNewShown
        onDismissed: RecordRequestGate.whatsNewClosed()
        QXWhatsNewView {
            anchors.fill: parent
            onDismissed: RecordRequestGate.whatsNewClosed()
        }
    }
}
