#pragma once
// Pictures with masks: a mask picture gives a picture its transparency.

#include <QImage>

namespace platform {

// The picture with the mask's darkness as its opacity: black shows, white hides, grey levels
// in between. The mask is laid unscaled at (0, 0); pixels it does not cover keep their own
// opacity, and a transparent part of the mask leaves the picture visible there. The result is
// ARGB32; a null mask returns the picture unchanged in that format.
QImage applyMask(const QImage& picture, const QImage& mask);

// A picture that holds an image in its left half and that image's mask in its right half, as
// one masked picture of half the width (the whole part of width / 2) by applyMask's rule. The
// mask half starts at that half width, so an odd last column belongs to neither.
QImage combineHalves(const QImage& source);

} // namespace platform
