// Program images a killed launcher left behind: removed at start. Only our own leftovers
// are touched, and none that is still held or running.
#pragma once

void RemoveStaleProgramImages();
