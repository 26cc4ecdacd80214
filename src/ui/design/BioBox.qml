import QtQuick
import Sorvane.Design

// The bio's box: several lines of plain text on the surface, scrolling inside once longer than
// the box. The whole box is the bio's: a click off the text (below it, or in the box's
// margin) puts the cursor at the end, where typing goes on; a click on the text is the
// text's own. Tab leaves it (Return is a new line), showing the ring round the whole box.
SmoothRect {
    id: box
    objectName: "bioBox"
    property alias text: bioEdit.text
    readonly property alias editor: bioEdit

    color: SorvanePalette.surface
    radius: 12

    FocusRing { target: bioEdit; radius: 17 }

    Flickable {
        id: bioScroll
        anchors.fill: parent
        anchors.margins: 12
        contentWidth: width
        contentHeight: bioEdit.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        TextEdit {
            id: bioEdit
            objectName: "bioEditor"
            // Tab leaves the box rather than typing a tab, so the keyboard never gets stuck.
            activeFocusOnTab: true
            Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            Accessible.role: Accessible.EditableText
            Accessible.name: "Bio"
            Accessible.multiLine: true
            width: bioScroll.width
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font: Typography.body
            color: SorvanePalette.textPrimary
            selectionColor: SorvanePalette.accent
            selectedTextColor: SorvanePalette.background
            selectByMouse: true
            inputMethodHints: Qt.ImhNoPredictiveText
            onCursorRectangleChanged: {
                if (cursorRectangle.y < bioScroll.contentY)
                    bioScroll.contentY = cursorRectangle.y
                else if (cursorRectangle.y + cursorRectangle.height > bioScroll.contentY + bioScroll.height)
                    bioScroll.contentY = cursorRectangle.y + cursorRectangle.height - bioScroll.height
            }
        }
    }
    MouseArea {
        objectName: "bioBoxArea"
        anchors.fill: parent
        // A pointer convenience: the bio itself is the control readers see.
        Accessible.ignored: true
        cursorShape: Qt.IBeamCursor
        onPressed: (mouse) => {
            if (bioScroll.contains(mapToItem(bioScroll, mouse.x, mouse.y))
                    && bioEdit.contains(mapToItem(bioEdit, mouse.x, mouse.y))) {
                mouse.accepted = false
                return
            }
            bioEdit.forceActiveFocus(Qt.MouseFocusReason)
            bioEdit.cursorPosition = bioEdit.length
        }
    }
}
