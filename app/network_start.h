// The program cannot work without its network layer: where a server directory is made, a
// network layer that did not come up shows the start-up error box and ends the program with
// exit code 1, as it always has.
#pragma once

class ServerDirectory;

void EndUnlessNetworkStarted(const ServerDirectory& directory);
