// Every built-in library's function table, for okbasm (which writes the declaration includes from
// them and checks scripts against them) and the test that the runner registers exactly these.
// Header-only: the tables include nothing but vm/hlltable.h, so okbasm links no engine. A library
// that gets a table adds its line here.
#pragma once

#include "adv/script/advenginetable.h"
#include "adv/script/grenlowadvloglisttable.h"
#include "adv/script/msgskiptable.h"
#include "adv/script/outputlogtable.h"
#include "adv/script/tessicklogviewertable.h"
#include "archive/script/zpkfactorytable.h"
#include "cg/script/cgmanagertable.h"
#include "cg/script/textsurfacemanagertable.h"
#include "exfile/script/exwritertable.h"
#include "exfile/script/mainexfiletable.h"
#include "graphengine/quabbit/script/quabbitspriteenginetable.h"
#include "libraries/array/arraytable.h"
#include "libraries/clipboard/clipboardtable.h"
#include "libraries/commonsystemdata/commonsystemdatatable.h"
#include "libraries/delegate/delegatetable.h"
#include "libraries/dravin/dravinmodelenginetable.h"
#include "libraries/filedialog/filedialogtable.h"
#include "libraries/fileoperation/fileoperationtable.h"
#include "libraries/hashmap/hashmaptable.h"
#include "libraries/httpdownloader/httpdownloadertable.h"
#include "libraries/inputstring/inputstringtable.h"
#include "libraries/installinfo/installinfotable.h"
#include "libraries/intfloat/floattable.h"
#include "libraries/intfloat/inttable.h"
#include "libraries/math/mathtable.h"
#include "libraries/passregister/passregistertable.h"
#include "libraries/string/stringtable.h"
#include "libraries/system/systemtable.h"
#include "libraries/systemservice/systemservicetable.h"
#include "libraries/textfile/textfiletable.h"
#include "libraries/vormelvm/vormelvmtable.h"
#include "libraries/vsfile/vsfiletable.h"
#include "partsengine/script/partsenginetable.h"
#include "plovengine/script/plovenginetable.h"
#include "shell/input/script/suvoinputenginetable.h"
#include "sound/script/fennosoundenginetable.h"

namespace enginelibs {

// Collects pointers to the built-in libraries' constexpr declaration tables in one array, so a
// program can walk the libraries without linking a dispatcher. The array is inline, so the files
// that include it share one object, and the tables it points to live as long as the program. An
// entry here only describes a library: the dispatcher that answers its calls is installed by
// RegisterEngineLibraries, so a new library needs a line in both places. The order differs between
// the two, so match entries by library name and not by position. The length is deduced from the
// list, so readers should loop over the array.
inline constexpr const vormelvm::SHllLibraryTable* kBuiltinTables[] = {
    &systemlib::kSystemLibrary,
    &intfloat::kIntLibrary,
    &intfloat::kFloatLibrary,
    &stringlib::kStringLibrary,
    &arraylib::kArrayLibrary,
    &hashmap::kHashMapLibrary,
    &delegatelib::kDelegateLibrary,
    &mathlib::kMathLibrary,
    &dravin::kDravinModelEngineLibrary,
    &fileoperation::kFileOperationLibrary,
    &suvo::kSuvoInputEngineLibrary,
    &vsfile::kVSFileLibrary,
    &systemservice::kSystemServiceLibrary,
    &passregister::kPassRegisterLibrary,
    &commonsystemdata::kCommonSystemDataLibrary,
    &inputstring::kInputStringLibrary,
    &fenno::kFennoSoundEngineLibrary,
    &quabbit::kQuabbitSpriteEngineLibrary,
    &zpkfactory::kZPKFactoryLibrary,
    &mainexfile::kMainEXFileLibrary,
    &installinfo::kInstallInfoLibrary,
    &filedialog::kFileDialogLibrary,
    &httpdownloader::kHTTPDownloaderLibrary,
    &clipboard::kClipboardLibrary,
    &vormelvmlib::kVormelVMLibrary,
    &textfile::kTextFileLibrary,
    &cgmanager::kCGManagerLibrary,
    &textsurface::kTextSurfaceManagerLibrary,
    &exwriter::kEXWriterLibrary,
    &msgskip::kMsgSkipLibrary,
    &grenlow::kGrenlowADVLogListLibrary,
    &outputlog::kOutputLogLibrary,
    &advengine::kADVEngineLibrary,
    &partsengine::kLibrary,
    &plovengine::kPlovEngineLibrary,
    &tessick::kTessickLogViewerLibrary,
};

}  // namespace enginelibs
