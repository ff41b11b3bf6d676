// Screen tiles on worker threads: a draw's rows are cut into bands (full-width tiles), every band
// takes the draw's triangles in submission order, and bands go to the threads of one shared pool.
// Bands never share a pixel, so the bytes are the same at every thread count.
#pragma once

#include <cstdint>
#include <functional>

namespace graphdevice::soft {

// task(tile, worker) for every tile in [0, count), on at most `workers` threads: the caller is
// worker 0, pool threads take 1 .. workers - 1. Returns when every tile is done. While another
// thread's run holds the pool, the caller draws its tiles alone.
void ForEachTile(int32_t count, int32_t workers, const std::function<void(int32_t tile, int32_t worker)>& task);

// As ForEachTile, but returns at once: the pool's threads start on the tiles while the caller
// does other work, and the caller takes the tiles still left in FinishTiles, which returns when
// every tile is done. `task` must live until then. A thread has at most one run started: its next
// StartTiles or ForEachTile finishes the last one first. Without the pool (held by another
// thread's run, or one worker) the caller draws every tile here.
void StartTiles(int32_t count, int32_t workers, const std::function<void(int32_t tile, int32_t worker)>& task);
// Finishes the calling thread's started run, if any.
void FinishTiles();

// The draw thread count in force (SetDrawThreads, else the default), at least 1.
int32_t DrawThreadCount();

}  // namespace graphdevice::soft
