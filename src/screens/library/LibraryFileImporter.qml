import QtQuick
import QtQuick.Dialogs
import Sorv.Library

// The file importer: audio files, several at once, while `showFileImporter` is set. The picked
// files go to the import pipeline in the dialog's order; closing it imports nothing.
FileDialog {
    id: root

    property var library: Library

    title: "Import audio"
    fileMode: FileDialog.OpenFiles
    nameFilters: ["Audio files (*.wav *.aif *.aiff *.mp3 *.m4a *.caf *.flac *.aac *.ogg *.WAV *.AIF *.AIFF *.MP3 *.M4A *.CAF *.FLAC *.AAC *.OGG)", "All files (*)"]

    // The flag drives the dialog; the dialog's own closing clears the flag.
    Connections {
        target: root.library
        function onPresentationsChanged() {
            if (root.library.showFileImporter && !root.visible)
                root.open()
            else if (!root.library.showFileImporter && root.visible)
                root.close()
        }
    }

    onAccepted: {
        const files = root.selectedFiles
        library.showFileImporter = false
        library.importFiles(files)
    }
    onRejected: library.showFileImporter = false
}
