// Linux keeps no product name beside os-release, which support/ reads itself.
#include "platform/system_product_name.h"

std::string SystemProductName() { return std::string(); }
