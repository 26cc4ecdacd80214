/*
 * Static QML helpers that pass straight on to Typography, LibraryRules and ProfileStats, so QML
 * reaches all of them through one singleton.
 */
#include "LibraryStyle.h"

#include "LibraryRules.h"
#include "ProfileStats.h"
#include "Typography.h"

#include "model/Records.h"

namespace sorvane {

QFont LibraryStyle::serif(qreal pixelSize, int weight) { return Typography::serif(pixelSize, weight); }

QString LibraryStyle::songCountText(int count) { return LibraryRules::songCountText(count); }

QString LibraryStyle::tileNumber(int position) { return ProfileStats::tileNumber(position); }

} // namespace sorvane
