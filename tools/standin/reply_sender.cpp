#include "reply_sender.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "text_util.h"

namespace {

// Service replies are sent as opaque bytes so that no compression is ever applied to them:
// the client relies on Content-Length being the length of the body it reads.
constexpr char kReplyType[] = "application/octet-stream";
constexpr size_t kBlock = 32768;      // a slow reply's unit: the client's own block size
constexpr size_t kFileBlock = 262144;  // an unhurried file goes in larger pieces
constexpr size_t kDigestHeader = 16;

std::string WithoutOkLine(const std::string& body) {
  std::string out;
  size_t start = 0;
  bool replaced = false;
  while (start < body.size()) {
    size_t end = body.find("\r\n", start);
    size_t next = end == std::string::npos ? body.size() : end + 2;
    std::string line = body.substr(start, (end == std::string::npos ? body.size() : end) - start);
    if (!replaced && EqualsNoCase(line, "OK")) {
      out += "ERROR;fault" + body.substr(start + line.size(), next - start - line.size());
      replaced = true;
    } else {
      out += body.substr(start, next - start);
    }
    start = next;
  }
  return out;
}

// How many bytes of the body the fault lets through, out of total.
unsigned long long Allowed(const Fault* fault, unsigned long long total) {
  if (!fault || fault->earlyClose < 0) return total;
  return std::min<unsigned long long>(total, static_cast<unsigned long long>(fault->earlyClose));
}

}  // namespace

void ReplySender::Delay(const Fault* fault) {
  // A stopping stand-in stops waiting; the reply then goes out as it is.
  if (fault && fault->delayMs > 0) stop_.Wait(fault->delayMs);
}

void ReplySender::SendText(httplib::Response& res, int status, std::string body, const Fault* fault) {
  Delay(fault);
  if (fault) {
    if (fault->replaceBody) {
      body = fault->body;
    } else {
      if (fault->noOk) body = WithoutOkLine(body);
      body += fault->extra;
    }
    if (fault->status) status = fault->status;
  }
  res.status = status;
  if (!fault || (fault->earlyClose < 0 && fault->slowMs == 0)) {
    res.set_content(body, kReplyType);
    return;
  }
  auto shared = std::make_shared<std::string>(std::move(body));
  unsigned long long allowed = Allowed(fault, shared->size());
  int slowMs = fault->slowMs;
  size_t block = fault->blockBytes ? fault->blockBytes : kBlock;
  res.set_content_provider(shared->size(), kReplyType,
                           [this, shared, allowed, slowMs, block](size_t offset, size_t length, httplib::DataSink& sink) {
                             if (offset >= allowed) return false;  // the early close
                             if (slowMs > 0 && !stop_.Wait(slowMs)) return false;
                             size_t n = std::min<size_t>({length, block, size_t(allowed - offset)});
                             return sink.write(shared->data() + offset, n);
                           });
}

void ReplySender::SendFile(httplib::Response& res, const ServedFile& file, const Fault* fault) {
  if (fault && fault->status && fault->status != 200) {
    SendText(res, fault->status, "ERROR;fault\r\n", fault);
    return;
  }
  Delay(fault);
  std::string header = file.md5;
  if (fault && fault->wrongDigest) header[0] = char(~header[0]);
  unsigned long long total = kDigestHeader + file.size;
  unsigned long long allowed = Allowed(fault, total);
  int slowMs = fault ? fault->slowMs : 0;
  size_t blockSize = slowMs > 0 ? (fault->blockBytes ? fault->blockBytes : kBlock) : kFileBlock;
  std::shared_ptr<OpenFile> open = file.file;
  res.status = 200;
  res.set_content_provider(
      total, kReplyType,
      [this, header, open, allowed, slowMs, blockSize](size_t offset, size_t length, httplib::DataSink& sink) {
        if (offset >= allowed) return false;  // the early close
        if (slowMs > 0 && !stop_.Wait(slowMs)) return false;
        size_t n = std::min<size_t>({length, blockSize, size_t(allowed - offset)});
        if (offset < kDigestHeader) {
          n = std::min(n, kDigestHeader - offset);
          return sink.write(header.data() + offset, n);
        }
        thread_local std::vector<char> block;
        block.resize(n);
        ssize_t got = pread(open->Fd(), block.data(), n, off_t(offset - kDigestHeader));
        if (got <= 0) return false;  // the file shrank under us: end the reply short
        return sink.write(block.data(), size_t(got));
      });
}
