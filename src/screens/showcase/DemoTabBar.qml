pragma ComponentBehavior: Bound
import QtQuick
import Sorv.Look
import Sorv.Kit

// The demo screen's three tabs, each a system image over its title; opens on the first.
Rectangle {
    id: root

    property int currentIndex: 0
    readonly property var tabs: [
        { title: qsTr("Preview"), icon: "waveform" },
        { title: qsTr("Tweaks"), icon: "slider.horizontal.3" },
        { title: qsTr("Design"), icon: "books.vertical" }
    ]

    implicitHeight: 56
    color: SorvTheme.surface

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: SorvTheme.border
    }

    Row {
        anchors.fill: parent
        Repeater {
            model: root.tabs
            delegate: Item {
                id: tab
                required property var modelData
                required property int index
                readonly property bool current: root.currentIndex === index
                readonly property color shade: current ? SorvTheme.currentAccent : SorvTheme.muted
                width: root.width / root.tabs.length
                height: root.height
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.title
                Accessible.checked: current

                Column {
                    anchors.centerIn: parent
                    spacing: 4
                    QXIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 20; height: 20
                        symbol: tab.modelData.icon
                        color: tab.shade
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        textFormat: Text.PlainText
                        text: tab.modelData.title
                        font.pixelSize: 10
                        color: tab.shade
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: root.currentIndex = tab.index }
            }
        }
    }
}
