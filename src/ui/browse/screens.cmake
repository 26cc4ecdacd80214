# The browse screens: tab roots, home, search, radio and the detail screens with their models.
set(BROWSE_SCREENS_QML
  BrowseStack.qml
  HomeTab.qml
  SearchTab.qml
  RadioTab.qml
  DetailView.qml
  BackButton.qml
  PlayCircle.qml
  SongRow.qml
  BrowseList.qml
  BrowseSheet.qml
  DetailHero.qml
  DetailActions.qml
  AlbumDetail.qml
  ArtistDetail.qml
  PlaylistDetail.qml
  MixDetail.qml
  HomeView.qml
  MixCard.qml
  SearchView.qml
  ArtistTile.qml
  PlaylistRow.qml
  SearchBrowseGrid.qml
  RecentSearchesList.qml
  RadioView.qml
  StationCard.qml)
set(BROWSE_SCREENS_SOURCES
  BrowseRules.cpp BrowseRules.h
  BrowseActions.cpp BrowseActions.h
  BrowseScreenModel.cpp BrowseScreenModel.h
  DashedOutline.cpp DashedOutline.h
  DetailRoute.cpp DetailRoute.h
  DetailModels.cpp DetailModels.h
  HomeModel.cpp HomeModel.h
  SearchModel.cpp SearchModel.h
  RadioModel.cpp RadioModel.h)
