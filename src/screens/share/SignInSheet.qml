import QtQuick
import QtQuick.Controls.Basic
import Sorv.Look
import Sorv.Kit
import Sorv.Share

// "SIGN IN TO BLUESKY": a handle and an app password, kept in the desktop keyring. A successful
// sign-in reports `signedIn`; the presenter closes the sheet.
SorvSheetChrome {
    id: root

    property string reason
    signal signedIn()

    title: "SIGN IN TO BLUESKY"
    onClosing: KitServices.haptics.softImpact()
    implicitWidth: 420
    implicitHeight: 52 + 1 + 10 + form.implicitHeight + 24

    SignInForm {
        id: model
        reason: root.reason
        // The presenter closes the sheet as it takes the sign-in (ShareController.signedIn asks
        // for the dismissal before anything else), so nothing runs here once the sheet is gone.
        onSignedIn: root.signedIn()
    }

    Rectangle { anchors.fill: parent; color: SorvTheme.bg }

    component Field: TextField {
        font { family: "monospace"; pixelSize: 13 }
        color: SorvTheme.text
        placeholderTextColor: SorvTheme.muted
        padding: 10
        selectByMouse: true
        background: Rectangle {
            color: Qt.rgba(SorvTheme.surface.r, SorvTheme.surface.g, SorvTheme.surface.b, 0.6)
            border.color: SorvTheme.border
            border.width: 1
        }
        FocusRing {}
    }

    Column {
        id: form
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 18; rightMargin: 18; topMargin: 10 }
        spacing: 12

        Text {
            width: parent.width
            text: "use an APP PASSWORD, not your account password — bluesky → settings → privacy and security → app passwords. it stays in this desktop's keyring."
            wrapMode: Text.Wrap
            color: SorvTheme.muted
            font { family: "monospace"; pixelSize: 11 }
        }
        Field {
            id: handleField
            objectName: "handleField"
            width: parent.width
            placeholderText: "you.bsky.social"
            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            text: model.handle
            onTextEdited: model.handle = text
        }
        Field {
            id: passwordField
            objectName: "passwordField"
            width: parent.width
            placeholderText: "app password"
            echoMode: TextInput.Password
            text: model.password
            onTextEdited: model.password = text
        }
        Text {
            objectName: "problemLine"
            visible: model.problem.length > 0
            width: parent.width
            textFormat: Text.PlainText
            text: model.problem
            wrapMode: Text.Wrap
            color: SorvTheme.danger
            font { family: "monospace"; pixelSize: 11 }
        }
        Rectangle {
            id: signInButton
            objectName: "signInButton"
            width: parent.width
            height: 40
            color: SorvTheme.currentAccent
            opacity: model.canSignIn ? 1 : 0.4
            Accessible.role: Accessible.Button
            Accessible.name: "SIGN IN"
            Text {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: model.busy ? "SIGNING IN…" : "SIGN IN"
                color: SorvTheme.bg
                font { family: "monospace"; pixelSize: 13; bold: true; letterSpacing: 1 }
            }
            MouseArea {
                anchors.fill: parent
                enabled: model.canSignIn
                onClicked: {
                    KitServices.haptics.softImpact()
                    model.signIn()
                }
            }
        }
    }
}
