import QtQuick
import Sorv.Look
import Sorv.Kit
import Sorv.Recording

// The recording screen's controls laid out as the screen lays them, over a plain background,
// with a sheet host that only remembers what it was asked for.
Rectangle {
    id: root

    property var session: null
    property var engine: null
    property bool minimal: false
    property bool engineReady: true
    property string currentTimeText: "0:00"
    readonly property alias transport: transportControls
    readonly property alias moons: moonMenus
    readonly property alias menuState: activeMoon
    readonly property alias sheetHost: host
    readonly property alias topBar: topBar
    readonly property alias transportBar: transportBar
    readonly property alias moonCapsule: moonCapsule
    readonly property alias moonOverlay: moonOverlay
    readonly property alias spatialOverlay: spatialOverlay

    width: 390
    height: 844
    color: SorvTheme.bg

    MoonMenuState { id: activeMoon }
    TransportControls {
        id: transportControls
        haptics: KitServices.haptics
        session: root.session
        engine: root.engine
        engineReady: root.engineReady
    }
    MoonMenus {
        id: moonMenus
        session: root.session
        engine: root.engine
    }
    QtObject {
        id: host
        property string presented: ""
        function present(name) { presented = name }
    }

    RecordingTopBar {
        id: topBar
        anchors { top: parent.top; left: parent.left; right: parent.right; topMargin: 8 }
        session: root.session
        sheetHost: host
        onSessionSettingsRequested: host.present("settings")
    }

    MoonMenuOverlay {
        id: moonOverlay
        anchors.fill: parent
        z: 50
        menuState: activeMoon
    }
    SpatialOverlay {
        id: spatialOverlay
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -40
        z: 50
        session: root.session
        engine: root.engine
        tint: transportControls.sketchColor
    }

    // The bottom bar's moon row (the strip above it is the canvas's).
    MoonCapsule {
        id: moonCapsule
        anchors { left: parent.left; right: parent.right; bottom: transportBar.top }
        visible: !root.minimal
        moons: moonMenus
        transport: transportControls
        menuState: activeMoon
        sheetHost: host
    }

    TransportBar {
        id: transportBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: 24 }
        transport: transportControls
        sheetHost: host
        minimal: root.minimal
        currentTimeText: root.currentTimeText
    }
}
