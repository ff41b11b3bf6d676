; The HashMap library; its functions are called by their position in this list.
; Written by okbasm --declarations from the runner's function table of the library: change the
; table, not this file.
.library HashMap
    .hllfunc int HashMapCreate()
    .hllfunc void HashMapRelease(int handle)
    .hllfunc void HashMapClear(int handle)
    .hllfunc bool HashMapInsert(int handle, string key, int value)
    .hllfunc void HashMapErase(int handle, string key)
    .hllfunc int HashMapCount(int handle)
    .hllfunc bool HashMapIsEmpty(int handle)
    .hllfunc bool HashMapIsNotEmpty(int handle)
    .hllfunc bool HashMapContains(int handle, string key)
    .hllfunc bool HashMapGet(int handle, string key, ref int value)
    .hllfunc array<string> HashMapGetKeys(int handle)
    .hllfunc array<int> HashMapGetValues(int handle)
    .hllfunc bool HashMapSave(ref array<int> state)
    .hllfunc bool HashMapLoad(ref array<int> state)
