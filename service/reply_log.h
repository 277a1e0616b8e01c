// Reading the "OK" line of a reply, and logging a reply that was not accepted.
#pragma once

class ServiceClient;

// Skips the lines before the "OK" line (compared ignoring case over the whole line) and
// returns it; null when the lines run out first.
char* SkipToOkLine(ServiceClient& client);
// When debugging is on, writes "<<<< NAME failed - reply is:" and the reply body to the
// debug log, control bytes and bytes from 0x80 up shown as "?".
void LogRejectedReply(const ServiceClient& client, const char* requestName);
