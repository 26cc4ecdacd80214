import QtQuick
import QtQuick.Dialogs

// The photo chooser that stands in where the desktop has none. A file of its own, made the
// first time it is needed, so the dialogs module is loaded only then.
FileDialog {
    objectName: "fallbackPhotoPicker"
    title: "Choose a photo"
    nameFilters: ["Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp *.heic)"]
}
