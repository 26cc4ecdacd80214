import QtQuick
import Sorvane.Design

// The library's and settings' alerts are the design's own.
AlertDialog {}
