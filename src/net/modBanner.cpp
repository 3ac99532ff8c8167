#include "net/modBanner.h"

namespace modBanner {

bool getBannerData()
{
    return false;
}

void loadBanner() {}

} // namespace modBanner
