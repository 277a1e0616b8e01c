// Linux holds program images in memory files, which end with the process: nothing is left.
#include "platform/stale_program_images.h"

void RemoveStaleProgramImages() {}
