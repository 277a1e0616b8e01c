// The clock both transports (libcurl, WinHTTP) measure their time-outs by.
#pragma once

// Milliseconds of a steady clock.
long long ExchangeNowMs();
