#pragma once
// Byte helpers for benchmarks that assemble ID3 tags: the ones the audio reader's tests use.

#include "../../tests/metadata/audio/AudioBytes.h"

namespace bench {

using audiobytes::syncsafe;

} // namespace bench
