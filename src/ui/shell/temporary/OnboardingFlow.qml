import QtQuick
import QtQuick.Layouts
import Sorvane.App
import Sorvane.Design

// Interim onboarding: pick genres, then continue.
TemporaryScreen {
    id: root
    objectName: "onboardingFlow"
    property int page: 0
    property var selectedGenres: []

    readonly property var genres: ["Pop", "Rock", "Hip-Hop", "Electronic", "Jazz", "Classical", "R&B", "Indie"]

    function toggle(genre) {
        const next = selectedGenres.slice()
        const at = next.indexOf(genre)
        if (at >= 0)
            next.splice(at, 1)
        else
            next.push(genre)
        selectedGenres = next
    }

    function complete() {
        AppState.selectedGenres = selectedGenres
        AppState.hasCompletedOnboarding = true
    }

    title: "What do you listen to?"
    subtitle: "Pick a few genres to get started."

    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: root.genres
            delegate: Chip {
                required property string modelData
                label: modelData
                isSelected: root.selectedGenres.indexOf(modelData) >= 0
                action: function() { root.toggle(modelData) }
            }
        }
    }

    PrimaryButton {
        objectName: "onboardingContinue"
        Layout.topMargin: 12
        title: "Continue"
        action: function() { root.complete() }
    }
}
