import QtQuick
import Sorv.Look
import Sorv.Share

// A stand-in for the recording screen's sheet host: a share button, and the sheet the share
// controller asks for, closed through the controller as the real host does.
Rectangle {
    id: host

    required property ShareController controller
    property string sheet: ""

    width: 520
    height: 560
    color: SorvTheme.bg

    Connections {
        target: host.controller
        function onPresentRequested(name) { host.sheet = name }
        function onDismissRequested(name) { if (host.sheet === name) host.sheet = "" }
    }

    function close(name) {
        if (host.sheet === name)
            host.sheet = ""
        host.controller.sheetClosed(name)
    }

    Rectangle {
        objectName: "shareButton"
        anchors { right: parent.right; top: parent.top; margins: 8 }
        width: 36; height: 36
        color: SorvTheme.surface
        MouseArea { anchors.fill: parent; onClicked: host.controller.openShareTargets() }
    }

    Loader {
        id: loader
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: item ? item.implicitHeight : 0
        sourceComponent: ({ shareTargets: targets, signIn: signIn, compose: compose })[host.sheet] || null
    }

    Component {
        id: targets
        ShareTargetsSheet {
            objectName: "shareTargetsSheet"
            hasAudio: host.controller.hasAudio
            vindleInstalled: host.controller.vindleInstalled
            onVindle: host.controller.pickVindle()
            onVideo: host.controller.pickVideo()
            onPost: host.controller.pickPost()
            onSystemShare: host.controller.pickSystemShare()
            onDismissRequested: host.close("shareTargets")
        }
    }
    Component {
        id: signIn
        SignInSheet {
            objectName: "signInSheet"
            reason: host.controller.signInReason
            onSignedIn: host.controller.signedIn()
            onDismissRequested: host.close("signIn")
        }
    }
    Component {
        id: compose
        ComposeSheet {
            objectName: "composeSheet"
            controller: host.controller
            onDismissRequested: host.close("compose")
        }
    }
}
