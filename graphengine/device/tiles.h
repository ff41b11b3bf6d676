// Screen tiles on worker threads: a draw's rows are cut into bands (full-width tiles), every band
// takes the draw's triangles in submission order, and bands go to the threads of one shared pool.
// Bands never share a pixel, so the bytes are the same at every thread count.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace graphdevice::soft {

// task(tile, worker) for every tile in [0, count), on at most `workers` threads: the caller is
// worker 0, pool threads take 1 .. workers - 1. Returns when every tile is done. While another
// thread's run holds the pool, the caller draws its tiles alone.
void ForEachTile(int32_t count, int32_t workers, const std::function<void(int32_t tile, int32_t worker)>& task);

// A run of the pool's threads started by StartTiles.
struct TileRun;

// As ForEachTile, but returns at once: the pool's threads start on the tiles while the caller does
// other work, and FinishTiles takes the tiles still left and returns when every tile is done (from
// any thread). `task` must live until then. Null when the caller drew every tile already (one
// worker, or the pool held by another run). A thread's next StartTiles or ForEachTile finishes
// the last run it started first.
std::shared_ptr<TileRun> StartTiles(int32_t count, int32_t workers,
                                    const std::function<void(int32_t tile, int32_t worker)>& task);
// Finishes the run, if any, and resets the pointer.
void FinishTiles(std::shared_ptr<TileRun>& run);

// The draw thread count in force (SetDrawThreads, else the default), at least 1.
int32_t DrawThreadCount();

}  // namespace graphdevice::soft
