#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace sorvane::standin {

// Cover art made at run time: a diagonal gradient with the initials of a title on it.
// The letters are drawn from a built-in pixel font, so no font machinery (and no GUI
// application object) is needed.
QImage artworkImage(const QString &title, const QColor &from, const QColor &to, int size);
QByteArray artworkPng(const QString &title, const QColor &from, const QColor &to, int size);

} // namespace sorvane::standin
