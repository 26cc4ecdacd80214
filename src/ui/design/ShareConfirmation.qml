import QtQuick
import Sorvane.Design

// The desktop has no share sheet: sharing copies the message and link to the clipboard, and
// this short notice says so where the sheet would have risen, above everything else.
Notice {
    id: root
    objectName: "shareConfirmation"
    capsuleName: "shareConfirmationCapsule"
    text: "Link copied"

    Connections {
        target: ShareSheet
        function onDidShare() { root.show() }
    }
}
