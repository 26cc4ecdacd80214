import QtQuick
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Sorvane.Design
import Sorvane.Library

// The photo chooser that stands in where the desktop has none: one folder at a time, its
// folders first, then its pictures. A folder opens, a picture is picked (selectedFile, then
// accepted()) and the sheet closes; Cancel or Escape closes it with nothing picked. A file of
// its own, made the first time it is needed.
LibrarySheet {
    id: sheet
    objectName: "fallbackPhotoPicker"
    // The folder listed; opening a folder or going up moves it.
    property url currentFolder
    property url selectedFile

    signal accepted()

    title: "Choose a photo"
    detents: ["large"]
    pageColor: SorvanePalette.card

    // Whether the keyboard was in the list when the folder changed: the rows it was on are
    // gone, so it goes to the new folder's first row (or to Up when there is none).
    property bool refocusList: false
    // A folder asked for whose listing has not come yet.
    property bool listing: false

    function choose(url, isFolder) {
        if (isFolder) {
            openFolder(url)
            return
        }
        selectedFile = url
        accepted()
        close()
    }
    function openFolder(url) {
        if (String(url) === String(currentFolder))
            return
        refocusList = list.activeFocus
        listing = true
        // No row is current until the new folder's are there: the old current row would stay
        // behind, a Tab stop showing a file of the folder left.
        list.currentIndex = -1
        currentFolder = url
    }
    // Opened again, it shows its folder from the top, with the keyboard on its first control
    // (not on what had it when it closed).
    onAboutToShow: {
        list.currentIndex = 0
        list.positionViewAtBeginning()
        cancelButton.focus = true
    }

    FolderListModel {
        id: folder
        folder: sheet.currentFolder
        nameFilters: ["*.png", "*.jpg", "*.jpeg", "*.webp", "*.gif", "*.bmp", "*.heic"]
        caseSensitive: false
        showDirsFirst: true
        sortCaseSensitive: false
        // A listing has come (a folder opened, or its files changed): it says so by its count,
        // or, when it changed rows one by one, by being ready again.
        onCountChanged: sheet.listed()
        onStatusChanged: if (status === FolderListModel.Ready) sheet.listed()
    }
    function listed() {
        listing = false
        Qt.callLater(placeCurrent)
    }

    // Once a folder is listed its first row is current, and the keyboard, when it was in the
    // list, is on the current row (on Up where there are no rows): never on the list itself,
    // left there when the row that had it went.
    function placeCurrent() {
        if (listing)
            return
        if (list.currentIndex < 0 && list.count > 0)
            list.currentIndex = 0
        if (!refocusList && list.Window.activeFocusItem !== list)
            return
        if (list.currentItem)
            list.currentItem.forceActiveFocus(Qt.TabFocusReason)
        else if (list.count === 0)
            upButton.forceActiveFocus(Qt.TabFocusReason)
        else
            return
        refocusList = false
    }

    // The top bar: "Cancel" and the title.
    Item {
        id: bar
        y: 14
        width: parent.width
        height: 44

        PressableStyle {
            id: cancelButton
            objectName: "pickerCancelButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: cancelText.implicitWidth
            implicitHeight: 44
            pressedScale: 1
            action: function() { sheet.close() }

            Text {
                id: cancelText
                anchors.verticalCenter: parent.verticalCenter
                text: "Cancel"
                textFormat: Text.PlainText
                font: Typography.body
                color: SorvanePalette.textSecondary
            }
        }
        Text {
            anchors.centerIn: parent
            // Clear of "Cancel" on both sides, so it stays centred.
            width: Math.min(implicitWidth, parent.width - 2 * (cancelButton.x + cancelButton.width + 12))
            text: sheet.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.Heading
            Accessible.name: text
            font: Typography.bodyMedium
            color: SorvanePalette.textPrimary
        }
    }

    // Where the list is: up to the folder round it, and this folder's name.
    RowLayout {
        id: place
        anchors.top: bar.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 20
        height: 44
        spacing: 8

        IconButton {
            id: upButton
            objectName: "folderUpButton"
            readonly property string parentFolder: sheet.parentOf(sheet.currentFolder)
            readonly property string parentName: sheet.nameOf(parentFolder)
            systemName: "chevron.left"
            size: 44
            iconSize: 20
            tint: SorvanePalette.textPrimary
            // At the top of the file system there is nothing to go up to.
            interactive: parentName !== ""
            opacity: interactive ? 1 : 0.35
            Accessible.name: "Up to " + (parentName !== "" ? parentName : "parent folder")
            action: function() { sheet.openFolder(upButton.parentFolder) }
        }
        Text {
            id: location
            objectName: "folderName"
            Layout.fillWidth: true
            text: sheet.nameOf(sheet.currentFolder)
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            Accessible.role: Accessible.Heading
            Accessible.name: text
            font: Typography.title
            color: SorvanePalette.textPrimary
        }
    }

    // A folder's name (its path's last part, "/" for the top) and the folder round it ("" for
    // the top), from its address as it is written ("file:///home/ann/Pictures").
    function pathOf(url) {
        const text = String(url)
        return text.startsWith("file://") ? text.substring(7).replace(/\/+$/, "") : ""
    }
    function nameOf(url) {
        const text = String(url)
        if (!text.startsWith("file://"))
            return ""
        const path = pathOf(url)
        return path === "" ? "/" : decodeURIComponent(path.substring(path.lastIndexOf("/") + 1))
    }
    function parentOf(url) {
        const path = pathOf(url)
        if (path === "")
            return ""
        const cut = path.lastIndexOf("/")
        return "file://" + (cut > 0 ? path.substring(0, cut) : "/")
    }

    Hairline {
        id: rule
        anchors.top: place.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
    }

    ListView {
        id: list
        objectName: "photoPickerList"
        anchors.top: rule.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: folder
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        // The rows pass no keys on (see below): the list takes Up and Down, and Return and
        // Space choose its current row.
        Keys.onReturnPressed: if (currentItem) currentItem.trigger()
        Keys.onEnterPressed: if (currentItem) currentItem.trigger()
        Keys.onSpacePressed: if (currentItem) currentItem.trigger()
        onCurrentItemChanged: Qt.callLater(sheet.placeCurrent)
        // A row with the keyboard that goes (a listing replaced it) leaves it on the list.
        Window.onActiveFocusItemChanged: if (Window.activeFocusItem === list) Qt.callLater(sheet.placeCurrent)
        bottomMargin: 16

        ScrollHandle { flickable: list }

        delegate: PressableStyle {
            id: row
            required property int index
            required property string fileName
            required property url fileUrl
            required property bool fileIsDir

            objectName: "pickerRow"
            width: ListView.view.width
            implicitHeight: 56
            pressedScale: 1
            // One Tab stop for the whole list, its current row, which holds the list's focus.
            focus: ListView.isCurrentItem
            activeFocusOnTab: ListView.isCurrentItem
            Keys.enabled: false
            focusRing.inside: true
            focusRing.radius: 10
            Accessible.name: fileName
            Accessible.description: fileIsDir ? "Folder" : "Image"
            action: function() { sheet.choose(row.fileUrl, row.fileIsDir) }

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                spacing: 14

                // A folder, or a picture's frame.
                Item {
                    implicitWidth: 24
                    implicitHeight: 24

                    Rectangle {
                        visible: row.fileIsDir
                        x: 2
                        y: 4
                        width: 9
                        height: 5
                        radius: 1.5
                        color: SorvanePalette.accent
                    }
                    Rectangle {
                        visible: row.fileIsDir
                        x: 2
                        y: 6
                        width: 20
                        height: 14
                        radius: 2.5
                        color: SorvanePalette.accent
                    }
                    Rectangle {
                        visible: !row.fileIsDir
                        x: 2
                        y: 4
                        width: 20
                        height: 16
                        radius: 3
                        color: "transparent"
                        border.width: 1.5
                        border.color: SorvanePalette.textSecondary
                        clip: true

                        Rectangle {
                            x: 4
                            y: 3.5
                            width: 4
                            height: 4
                            radius: 2
                            color: SorvanePalette.textSecondary
                        }
                        Rectangle {
                            x: 7
                            y: 9
                            width: 10
                            height: 10
                            rotation: 45
                            color: SorvanePalette.textSecondary
                        }
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: row.fileName
                    textFormat: Text.PlainText
                    font: Typography.body
                    color: SorvanePalette.textPrimary
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                Symbol {
                    visible: row.fileIsDir
                    name: "chevron.right"
                    size: 13
                    font.weight: Font.Medium
                    color: SorvanePalette.textTertiary
                }
            }

            Hairline {
                anchors.left: parent.left
                anchors.leftMargin: 58
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
        }
    }

    Text {
        objectName: "emptyFolderLine"
        anchors.top: rule.bottom
        anchors.topMargin: 24
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        visible: folder.status === FolderListModel.Ready && folder.count === 0
        text: "No folders or photos here."
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font: Typography.body
        color: SorvanePalette.textSecondary
    }
}
