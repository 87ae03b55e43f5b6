// The ids of the main window's controls and of the commands it handles.
#pragma once

namespace mainids {

// Criteria panel.
inline constexpr int AllWords = 1009, ExactPhrase = 1013, AnyWord = 1015, NoneOfThoseWords = 1020, FileName = 1023;
inline constexpr int SizeFrom = 1021, SizeTo = 1024, DateFrom = 1033, DateTo = 1034, Period = 1042;
inline constexpr int Language = 1038, LanguageLabel = 1036;
inline constexpr int FuzzyToggle = 1018, FuzzyLabel = 1019, ExternalToggle = 1040, ExternalLabel = 1043;
inline constexpr int PanelTitle = 1016, AllWordsLabel = 1010;
inline constexpr int NewSearch = 1027, SaveSearch = 1039, SearchButton = 1108, AdvancedButton = 1118;
// Header row.
inline constexpr int CloseButton = 1101, MaximizeButton = 1102, TrayButton = 1103;
inline constexpr int SourcesMenu = 1111, SyncPairs = 1193, Info = 1112, NewExternalSource = 1117, FolderHelp = 1068;
inline constexpr int LanguageES = 1113, LanguageFR = 1114, LanguageEN = 1115;
// Results, status, trees.
inline constexpr int Grid = 1106;
inline constexpr int StatusLine0 = 1164;
inline constexpr int SavedSearchTree = 1041, FixedSelectionTree = 1064, TreeSizer = 1119;
inline constexpr int SavedSearchTab = 1037, FixedSelectionTab = 1047;
inline constexpr int NewSearchFolder = 1044, DeleteSavedSearch = 1045, RenameSavedSearch = 1046;
inline constexpr int AddFixedFiles = 1067, NewFixedFolder = 1069, DeleteFixed = 1070, RenameFixed = 1071;
inline constexpr int Contexts = 1121, ContextMode = 1122, ForceIndexUpdate = 1123;
inline constexpr int RunModeBadge = 1183;
// Picture pages.
inline constexpr int HideSplashToggle = 1062, BuildIndex = 1063, NewLocalSource = 1065, Options = 1066;
inline constexpr int NewExternalSourcePage = 1180, ExternalSources = 1181;
inline constexpr int MediaPreview = 1161;

// Commands.
inline constexpr int RestoreFromTray = 32771;
inline constexpr int StartIndex = 32773, CancelIndex = 32774;
// 32783, a full build has finished, is the index thread's own
// (kIndexingFinishedCommand, index/live/index_thread.h).
inline constexpr int AppExit = 0xE141;
inline constexpr int IdCancel = 2;
inline constexpr int IdOk = 1;

}  // namespace mainids

// Messages with fixed numbers.
inline constexpr unsigned kWorkerErrorMessage = 0x8000 + 11;  // WM_APP + 11
