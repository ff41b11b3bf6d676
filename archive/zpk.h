// The resource archives as the engines see them: IZPKFile is one archive object (the entries of
// one or more .zpk files read as one), IZPKFactory keeps one such object per numeric id.
//
// Names are NUL-terminated cp932 strings. Lookups are blind to ASCII case, to the extension and
// to the kind of slash: "BG/Title.PNG", "bg\title" and "bg\title.bmp" all find the entry stored
// as "bg\title.png". Names handed out (GetEntryName, GetFoundName) are in that key form: lower
// case, no extension, backslashes ("bg\title").
//
// How an engine reaches an archive (see archive/zpkfactory.h):
//     common::CInterfacePtr<IZPKFile> cg = zpkfactory::OpenArchiveFile(zpkfactory::kArchiveCG, "CG.zpk");
//     common::CInterfacePtr<IMemory> bytes(cg->Load("bg\\title"));   // null when missing
// or, with an explicit file name in the game folder:
//     zpkfactory::GetZPKFactory()->Open(2, "codeCG.zpk");
//     IZPKFile* file = zpkfactory::GetZPKFactory()->GetFile(2);         // no reference added
#pragma once

#include <cstdint>

#include "foundation/common/interface.h"
#include "foundation/common/memory.h"
#include "foundation/common/values.h"

class IZPKFile : public IInterface {
public:
    // The entry's bytes as a new buffer whose one reference the caller owns, or null. maxSize 0
    // reads the whole entry, otherwise the first min(size, maxSize) bytes. A size-0 entry gives an
    // empty buffer, not null. Each call reads the file again (nothing is cached).
    virtual IMemory* Load(const char* name, uint32_t maxSize) = 0;
    virtual IMemory* Load(const char* name) = 0;
    virtual bool Exists(const char* name) = 0;
    // Distinct names in the archive.
    virtual int32_t GetCount() = 0;
    // The index-th name in load order (a name found in two files opened into the object stands
    // there twice); "" outside the list; nothing when out is null.
    virtual void GetEntryName(IString* out, int32_t index) = 0;
    // Searches over the first GetCount() names of the load-order list, compared in key form; each
    // replaces the found list and returns its length. An empty text takes every name.
    virtual int32_t FindContaining(const char* text) = 0;
    virtual int32_t FindPrefix(const char* text) = 0;
    virtual int32_t FindSuffix(const char* text) = 0;
    virtual int32_t GetFoundCount() = 0;
    // "" outside the found list; nothing when out is null.
    virtual void GetFoundName(IString* out, int32_t index) = 0;

protected:
    ~IZPKFile() = default;
};

class IZPKFactory : public IInterface {
public:
    // True when the game-folder file named name-without-extension + ".zpk" exists and is no
    // folder ("CG", "CG.zpk" and "CG.bmp" all test "CG.zpk").
    virtual bool Exists(const char* name) = 0;
    // Adds the game-folder file path (its extension replaced by ".zpk") to the id's archive
    // object, made empty first when the id has none. Opening the same path again adds nothing:
    // the file's table is read again in its place, so a rewritten file is read afresh (a file
    // that is gone answers true and changes nothing). Failures go to the trace output; the id
    // keeps its (maybe empty) object.
    virtual bool Open(int32_t id, const char* path) = 0;
    // The id's archive object, made empty when the id has none: never null. No reference is
    // added; the factory keeps the object alive until it is destroyed.
    virtual IZPKFile* GetFile(int32_t id) = 0;

protected:
    ~IZPKFactory() = default;
};
