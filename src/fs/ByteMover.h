#pragma once
// The moving of one copy's bytes from its open source into its new, empty copy, as cp moves them:
// a clone where the file system can make one, else inside the kernel (copy_file_range) range of
// data by range of data, holes kept, else by reads and writes; in pieces sized by the rate the
// disk has shown, each handed to a system thread from a worker. For the file copy (FileCopy),
// which opens and makes the two files and finishes the copy.

#include "fs/CallSeams.h"
#include "fs/FileCopy.h"

#include <chrono>
#include <memory>
#include <sys/types.h>

namespace fs {

using Clock = std::chrono::steady_clock;

// The bytes of a copy move in pieces, on a system thread while the worker that copies waits,
// parked: a slow disk (an SD card, a USB stick) may hold a call for as long as its bytes take,
// and the window goes on meanwhile. A piece is sized to take about this long at the rate the
// pieces before it went, so that a Stop, which waits for the piece under way, ends the copy
// within a tenth of a second; a piece that took long makes the next smaller.
constexpr Clock::duration kPieceTime = std::chrono::milliseconds(25);

// The bytes of one copy: the open source and the new, empty copy, and what the copy read of the
// source before its first byte.
struct ByteCopy {
    int from = -1;
    int to = -1;
    // The source's length when the copy began; 0 where it is read until it ends.
    off_t length = 0;
    // Its blocks cover less than its length: it may have holes to keep.
    bool mayHaveHoles = false;
    // The file systems of the two.
    dev_t fromDevice = 0;
    dev_t toDevice = 0;
};

// What the moving of a copy's bytes came to.
struct BytesMoved {
    // The copy holds the source's bytes, length of them (for a source read until it ended, where
    // it ended); where not, failure says why.
    bool moved = false;
    off_t length = 0;
    CopyFailure failure;
    // What it learnt of the two file systems: where the file system refused a clone, or the kernel
    // its copy, the error (0 for none); the slowest rate bytes went from the disk, in bytes a
    // second, the run's before included (0 for none seen).
    int cloneRefusal = 0;
    int kernelRefusal = 0;
    double slowestRate = 0;
};

// Puts the source's bytes into the new, empty copy, piece by piece: from a worker, the pieces'
// system calls on a system thread while the worker waits, parked, and the other threads get a
// turn after each hand-over; elsewhere (a system thread that copies many small files for a
// worker, or the main stack) right here. ways: what the caller's run knows of the two file
// systems, where it keeps that, and learns from this copy. A Stop unwinds it once the piece under
// way has ended, so nothing writes to the copy after its caller removed it.
BytesMoved copyBytes(const ByteCopy& bytes, CopyWays* ways);

// The call a test put in place of the system's for the steps on the file a copy made
// (setDestinationCall); none where the system's serves.
std::shared_ptr<const DestinationCall> destinationCall();

// Makes the step's call by the system's way, or where a call is put in its place, by that.
template <typename System>
ssize_t onDestination(const std::shared_ptr<const DestinationCall>& call, DestinationStep step, const System& system)
{
    return call ? (*call)(step, SystemDestinationCall(system)) : system();
}

} // namespace fs
