// Proxy logins the customer typed into the wizard, per proxy ("host:port" as the transport
// names it). Kept in this process's memory only: never logged, never written to a file, and
// wiped when forgotten. Every transport (libcurl, WinHTTP) offers a known login to the proxy
// it names; the wizard asks for one when a transport reports that the proxy wants a login
// (HttpConnection::ProxyStatus() 407) and none is known, or the known one was refused.
#pragma once

#include <string>

void RememberProxyLogin(const std::string& proxy, const std::string& user, const std::string& password);
// False when no login is known for that proxy.
bool FindProxyLogin(const std::string& proxy, std::string* user, std::string* password);
// Wipes every login (the memory is overwritten before it is released).
void ForgetProxyLogins();
