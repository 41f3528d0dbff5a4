#include "LinkFuzzTargets.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "FuzzFiles.h"
#include "interfaces/LeBytes.h"
#include "platform/WindowLink.h"

namespace {

using namespace plat;

constexpr std::size_t kHeader = 56;
constexpr int kConnections = 3;
// One write at most: a frame longer than this arrives over several items,
// and a write never waits for the link to read.
constexpr std::size_t kMaxWrite = 32768;
constexpr std::uint8_t kSend = 1, kPost = 2, kReply = 3, kTake = 4;
constexpr std::uint32_t kFinalMessage = 0x7E63;
// What the link keeps queued for one peer before it drops it.
constexpr std::size_t kMaxQueuedOutput = 16u << 20;

struct Frame {
  std::uint8_t kind = 0;
  std::uint8_t status = 0;
  std::uint32_t seq = 0;
  std::uint32_t msg = 0;
  std::uint64_t target = 0;
  std::uint64_t wParam = 0;
  std::uint64_t lParam = 0;
  std::uint64_t dwData = 0;
  std::string payload;
};

// A call of the window's procedure; in place of a pointer argument, the
// bytes it points to.
struct Call {
  std::uint32_t msg = 0;
  std::uint64_t wParam = 0;
  std::uint64_t lParam = 0;
  std::uint64_t dwData = 0;
  std::string data;
  bool operator==(const Call&) const = default;
};

// What the procedure answers to anything it does not leave to
// DefWindowProc: a value of all it was given, so a reply proves that the
// call reached the procedure whole.
std::uint64_t ProcResult(const Call& c) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 0x100000001B3ull; };
  mix(c.msg);
  mix(c.wParam);
  mix(c.lParam);
  mix(c.dwData);
  for (unsigned char b : c.data) mix(b);
  return h;
}

bool ValidRequestHeader(const unsigned char* h) {
  if (std::memcmp(h, "E63L", 4) != 0) return false;
  if (le::LoadU16(h, 6) != 0 || le::LoadU32(h, 52) != 0 || le::LoadU8(h, 5) != 0) return false;
  const std::uint32_t length = le::LoadU32(h, 48);
  if (length > kMaxPayload) return false;
  const std::uint8_t kind = le::LoadU8(h, 4);
  if (kind != kSend && kind != kPost && kind != kTake) return false;
  const std::uint32_t msg = le::LoadU32(h, 12);
  const bool carriesData = kind == kSend && (msg == WM_COPYDATA || msg == WM_SETTEXT);
  if (!carriesData && length != 0) return false;
  return kind != kPost || (msg != WM_COPYDATA && msg != WM_SETTEXT && msg != WM_GETTEXT);
}

Frame ParseFrame(const std::string& bytes) {
  const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
  Frame f;
  f.kind = le::LoadU8(h, 4);
  f.status = le::LoadU8(h, 5);
  f.seq = le::LoadU32(h, 8);
  f.msg = le::LoadU32(h, 12);
  f.target = le::Load<std::uint64_t>(h, 16);
  f.wParam = le::Load<std::uint64_t>(h, 24);
  f.lParam = le::Load<std::uint64_t>(h, 32);
  f.dwData = le::Load<std::uint64_t>(h, 40);
  f.payload = bytes.substr(kHeader, le::LoadU32(h, 48));
  return f;
}

std::string SendFrame(std::uint32_t seq, std::uint32_t msg, std::uint64_t target, std::uint64_t wParam,
                      std::uint64_t lParam) {
  std::string f(kHeader, '\0');
  std::memcpy(f.data(), "E63L", 4);
  le::StoreU8(f.data(), 4, kSend);
  le::StoreU32(f.data(), 8, seq);
  le::StoreU32(f.data(), 12, msg);
  le::Store<std::uint64_t>(f.data(), 16, target);
  le::Store<std::uint64_t>(f.data(), 24, wParam);
  le::Store<std::uint64_t>(f.data(), 32, lParam);
  return f;
}

// One connection of the peer, and what the model expects of it.
struct PeerConn {
  int fd = -1;
  std::uint64_t id = 0;       // which connection, for held sends
  std::string pending;        // written, not yet a whole frame
  bool refused = false;       // a frame the link must refuse was written
  bool shut = false;          // half-closed by the peer
  bool closed = false;        // closed by the link (end of stream seen)
  bool flooded = false;       // asked for more replies than the link keeps
  std::size_t owed = 0;       // reply bytes asked for since the peer last read
  std::deque<Frame> replies;  // replies the link owes, in order
  std::string got;            // reply bytes read, not yet a whole frame
};

struct HeldSend {
  int conn;
  std::uint64_t id;
  Frame frame;
};

class Link {
 public:
  Link() {
    const std::string d = fuzzfiles::MakeWorkDirectory("emu63-linkfuzz", {"/link"});
    // Another entry of the same program may have opened the link in its own
    // directory; this one needs its socket in a directory of its own.
    CloseLink();
    setenv("EMU63_LINK_DIR", (d + "/link").c_str(), 1);
    window_ = RegisterWindow("Class::FuzzTarget", "",
                             [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) { return Proc(h, msg, wp, lp); });
    HoldMessage(window_, kFuzzHeldMessage);
    if (DIR* dir = opendir((d + "/link").c_str())) {
      while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0) sockPath_ = d + "/link/" + name;
      }
      closedir(dir);
    }
  }

  std::string Run(const std::uint8_t* data, std::size_t size) {
    std::string fault = window_ != 0 && !sockPath_.empty() ? std::string() : "the window cannot be registered";
    std::size_t pos = 0;
    while (fault.empty() && pos + 3 <= size) {
      const std::uint8_t control = data[pos];
      std::size_t n = le::LoadU16(data, pos + 1);
      pos += 3;
      if (n > size - pos) n = size - pos;
      fault = Item((control & 3) % kConnections, static_cast<LinkFuzzItem>((control >> 2) & 7), data + pos, n);
      pos += n;
    }
    // A good send on a fresh connection is answered, whatever came before.
    if (fault.empty()) fault = Item(0, LinkFuzzItem::kDrop, nullptr, 0);
    if (fault.empty()) {
      const std::string f = SendFrame(0xFEED, kFinalMessage, window_, 1, 2);
      fault = Item(0, LinkFuzzItem::kRaw, reinterpret_cast<const std::uint8_t*>(f.data()), f.size());
    }
    if (fault.empty() && FindWindow("Class::FuzzTarget", title_.c_str()) != window_)
      fault = "the window cannot be found by its title";
    Reset();
    return fault;
  }

 private:
  LRESULT Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Call c{msg, wp, 0, 0, {}};
    switch (msg) {
      case WM_COPYDATA: {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        c.dwData = cds->dwData;
        if (cds->cbData != 0) c.data.assign(static_cast<const char*>(cds->lpData), cds->cbData);
        calls_.push_back(c);
        return static_cast<LRESULT>(ProcResult(c));
      }
      case WM_SETTEXT:
        c.data = reinterpret_cast<const char*>(lp);
        calls_.push_back(c);
        return DefWindowProc(h, msg, wp, lp);
      case WM_GETTEXT: calls_.push_back(c); return DefWindowProc(h, msg, wp, lp);
      case WM_GETTEXTLENGTH:
        c.lParam = static_cast<std::uint64_t>(lp);
        calls_.push_back(c);
        return DefWindowProc(h, msg, wp, lp);
      default:
        c.lParam = static_cast<std::uint64_t>(lp);
        calls_.push_back(c);
        return static_cast<LRESULT>(ProcResult(c));
    }
  }

  bool Open(int k) {
    PeerConn& p = conns_[k];
    p = PeerConn{};
    p.id = ++nextId_;
    p.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, sockPath_.c_str(), std::min(sockPath_.size() + 1, sizeof addr.sun_path - 1));
    if (p.fd >= 0 && connect(p.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
    Drop(k);
    return false;
  }

  void Drop(int k) {
    if (conns_[k].fd >= 0) close(conns_[k].fd);
    conns_[k] = PeerConn{};
  }

  std::string Item(int k, LinkFuzzItem kind, const std::uint8_t* bytes, std::size_t n) {
    using enum LinkFuzzItem;
    PeerConn& p = conns_[k];
    switch (kind) {
      case kHalfClose:
        if (p.fd < 0 && !Open(k)) return "cannot connect to the link";
        shutdown(p.fd, SHUT_WR);
        p.shut = true;
        break;
      case kDrop:
        if (p.fd < 0) return {};
        Drop(k);
        break;
      case kRelease: {
        ReleaseMessage(window_, kFuzzHeldMessage);
        // Held sends whose connection is gone are dropped, then the held
        // posts come.
        for (HeldSend& s : held_) {
          const PeerConn& c = conns_[s.conn];
          if (c.id == s.id && c.fd >= 0 && !c.refused && !c.shut) ExpectSend(s.conn, s.frame);
        }
        held_.clear();
        for (const Call& c : heldPosts_) expected_.push_back(c);
        heldPosts_.clear();
        break;
      }
      default: {
        std::string write(reinterpret_cast<const char*>(bytes), std::min(n, kMaxWrite));
        if (kind == kRepaired || kind == kRepairedThenHalfClose) write = Repaired(write);
        if (write.empty()) return {};
        if (p.fd < 0 && !Open(k)) return "cannot connect to the link";
        std::size_t sent = 0;
        while (sent < write.size()) {
          const ssize_t w = send(p.fd, write.data() + sent, write.size() - sent, MSG_NOSIGNAL);
          if (w < 0 && errno == EINTR) continue;
          if (w <= 0) return "the link stopped reading a connection it keeps";
          sent += static_cast<std::size_t>(w);
        }
        Written(k, write);
        if (kind == kRepairedThenHalfClose) {
          shutdown(p.fd, SHUT_WR);
          p.shut = true;
        }
        break;
      }
    }
    PumpMessages(0);
    PumpMessages(0);
    if (kind == kRelease) HoldMessage(window_, kFuzzHeldMessage);
    return Check();
  }

  // Frames one after another, each header put right: magic, kind, status
  // and reserved fields, the payload length cut to the bytes there, the
  // target this window when its low byte is even.
  std::string Repaired(const std::string& bytes) const {
    std::string out;
    std::size_t at = 0;
    do {
      std::string h = bytes.substr(at, kHeader);
      h.resize(kHeader, '\0');
      at = std::min(at + kHeader, bytes.size());
      const std::size_t length = std::min<std::size_t>(le::LoadU32(h.data(), 48), bytes.size() - at);
      std::memcpy(h.data(), "E63L", 4);
      le::StoreU8(h.data(), 4, static_cast<std::uint8_t>(1 + (le::LoadU8(h.data(), 4) + 3) % 4));
      le::StoreU8(h.data(), 5, 0);
      le::StoreU16(h.data(), 6, 0);
      le::StoreU32(h.data(), 48, static_cast<std::uint32_t>(length));
      le::StoreU32(h.data(), 52, 0);
      if ((le::LoadU8(h.data(), 16) & 1) == 0) le::Store<std::uint64_t>(h.data(), 16, window_);
      out += h + bytes.substr(at, length);
      at += length;
    } while (at < bytes.size());
    return out;
  }

  // The model reads what was written as the link must.
  void Written(int k, const std::string& bytes) {
    PeerConn& p = conns_[k];
    p.pending += bytes;
    std::vector<Call> posts;
    while (!p.refused && p.pending.size() >= kHeader) {
      const auto* h = reinterpret_cast<const unsigned char*>(p.pending.data());
      if (!ValidRequestHeader(h)) {
        p.refused = true;
        break;
      }
      const std::size_t total = kHeader + le::LoadU32(h, 48);
      if (p.pending.size() < total) break;
      const Frame f = ParseFrame(p.pending);
      p.pending.erase(0, total);
      const bool own = f.target == window_;
      if (f.kind == kPost) {
        if (own) (f.msg == kFuzzHeldMessage ? heldPosts_ : posts).push_back(Call{f.msg, f.wParam, f.lParam, 0, {}});
      } else if (f.kind == kTake) {
        Frame r = ReplyTo(f, own);
        if (own) {
          r.lParam = 1;
          r.payload.swap(title_);
          title_.clear();
        }
        Owe(p, r);
      } else if (own && f.msg == kFuzzHeldMessage) {
        held_.push_back({k, p.id, f});
      } else {
        ExpectSend(k, f);
      }
    }
    // Posts reach the window after the sends that came with them.
    expected_.insert(expected_.end(), posts.begin(), posts.end());
  }

  static void Owe(PeerConn& p, const Frame& r) {
    p.owed += kHeader + r.payload.size();
    if (p.owed > kMaxQueuedOutput / 2) p.flooded = true;
    p.replies.push_back(r);
  }

  static Frame ReplyTo(const Frame& f, bool own) {
    Frame r;
    r.kind = kReply;
    r.status = own ? 0 : 1;
    r.seq = f.seq;
    r.msg = f.msg;
    r.target = f.target;
    return r;
  }

  void ExpectSend(int k, const Frame& f) {
    const bool own = f.target == window_;
    Frame r = ReplyTo(f, own);
    if (own) {
      Call c{f.msg, f.wParam, 0, 0, {}};
      std::uint64_t result = 0;
      if (f.msg == WM_COPYDATA) {
        c.dwData = f.dwData;
        c.data = f.payload;
        result = ProcResult(c);
      } else if (f.msg == WM_SETTEXT) {
        c.data = f.payload.substr(0, f.payload.find('\0'));
        title_ = c.data;
        result = 1;
      } else if (f.msg == WM_GETTEXT) {
        c.wParam = std::min<std::uint64_t>(f.wParam, kMaxPayload + 1);
        const std::size_t shown = c.wParam == 0 ? 0 : std::min<std::size_t>(title_.size(), c.wParam - 1);
        r.payload = title_.substr(0, shown);
        result = shown;
      } else if (f.msg == WM_GETTEXTLENGTH) {
        c.lParam = f.lParam;
        result = title_.size();
      } else {
        c.lParam = f.lParam;
        result = ProcResult(c);
      }
      r.lParam = result;
      expected_.push_back(c);
    }
    Owe(conns_[k], r);
  }

  // Replies, closed connections, the procedure's calls and the title as the
  // model says.
  std::string Check() {
    Collect();
    for (int k = 0; k < kConnections; ++k)
      if (std::string e = CheckConn(k); !e.empty()) return "connection " + std::to_string(k) + ": " + e;
    if (calls_ != expected_) {
      std::string e =
          "the window got " + std::to_string(calls_.size()) + " calls, not " + std::to_string(expected_.size());
      for (std::size_t i = 0; i < std::min(calls_.size(), expected_.size()); ++i)
        if (!(calls_[i] == expected_[i])) {
          e = "call " + std::to_string(i) + " is message " + std::to_string(calls_[i].msg) + ", not " +
              std::to_string(expected_[i].msg) + " as sent";
          break;
        }
      return e;
    }
    calls_.clear();
    expected_.clear();
    char text[64];
    const LRESULT shown = DefWindowProc(window_, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    if (DefWindowProc(window_, WM_GETTEXTLENGTH, 0, 0) != static_cast<LRESULT>(title_.size()) ||
        std::string(text, static_cast<std::size_t>(shown)) != title_.substr(0, sizeof text - 1))
      return "the window's title is not the last one sent";
    return {};
  }

  // Reads what the link sent on the connection; returns the bytes read.
  std::size_t Drain(PeerConn& p) {
    std::size_t read = 0;
    char buf[65536];
    while (p.fd >= 0 && !p.closed) {
      const ssize_t n = recv(p.fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        p.got.append(buf, static_cast<std::size_t>(n));
        read += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      p.closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
      break;
    }
    return read;
  }

  // Replies can come faster than a socket holds them: the link keeps the
  // rest and sends it once the peer has read.
  void Collect() {
    for (int idle = 0; idle < 2;) {
      std::size_t read = 0;
      for (PeerConn& p : conns_) read += Drain(p);
      for (PeerConn& p : conns_) p.owed = 0;
      idle = read == 0 ? idle + 1 : 0;
      PumpMessages(0);
    }
  }

  std::string CheckConn(int k) {
    PeerConn& p = conns_[k];
    if (p.fd < 0) return {};
    const bool closed = p.closed;
    while (p.got.size() >= kHeader) {
      const auto* h = reinterpret_cast<const unsigned char*>(p.got.data());
      if (std::memcmp(h, "E63L", 4) != 0 || le::LoadU16(h, 6) != 0 || le::LoadU32(h, 52) != 0)
        return "a reply with a bad header";
      const std::size_t total = kHeader + le::LoadU32(h, 48);
      if (p.got.size() < total) break;
      const Frame r = ParseFrame(p.got);
      p.got.erase(0, total);
      if (p.replies.empty()) return "a reply to nothing (seq " + std::to_string(r.seq) + ")";
      const Frame e = p.replies.front();
      p.replies.pop_front();
      if (r.kind != e.kind || r.seq != e.seq || r.msg != e.msg || r.target != e.target)
        return "a reply to another request (seq " + std::to_string(r.seq) + ", " + std::to_string(e.seq) + " expected)";
      if (r.status != e.status) return "reply status " + std::to_string(r.status) + " to seq " + std::to_string(r.seq);
      if (r.lParam != e.lParam || r.wParam != 0 || r.dwData != 0)
        return "a wrong result in the reply to seq " + std::to_string(r.seq);
      if (r.payload != e.payload) return "a wrong text in the reply to seq " + std::to_string(r.seq);
    }
    // A connection that asked for more replies than the link keeps for a
    // peer (kMaxQueuedOutput) may be closed.
    const bool mayClose = p.flooded;
    const bool mustClose = p.refused || p.shut;
    if (closed != mustClose && !mayClose)
      return closed ? "closed though nothing wrong was sent" : "left open after a malformed frame";
    if (!closed)
      return p.replies.empty() ? "" : "a reply is missing (seq " + std::to_string(p.replies.front().seq) + ")";
    // A peer that broke the rules is dropped at once: replies the link still
    // held for it may be lost, or cut. After a half-close every reply comes.
    if (!p.refused && !mayClose) {
      if (!p.got.empty()) return "a reply cut short";
      if (!p.replies.empty()) return "a reply is missing before the half-close";
    }
    Drop(k);
    return {};
  }

  // Back to the start: no connection, nothing held or queued, an empty
  // title.
  void Reset() {
    for (int k = 0; k < kConnections; ++k) Drop(k);
    PumpMessages(0);
    ReleaseMessage(window_, kFuzzHeldMessage);
    PumpMessages(0);
    HoldMessage(window_, kFuzzHeldMessage);
    DefWindowProc(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    title_.clear();
    held_.clear();
    heldPosts_.clear();
    calls_.clear();
    expected_.clear();
  }

  HWND window_ = 0;
  std::string sockPath_;
  PeerConn conns_[kConnections];
  std::uint64_t nextId_ = 0;
  std::string title_;
  std::vector<HeldSend> held_;
  std::vector<Call> heldPosts_;
  std::vector<Call> calls_;
  std::vector<Call> expected_;
};

}  // namespace

std::string FuzzWindowLink(const std::uint8_t* data, std::size_t size) {
  static Link link;
  return link.Run(data, size);
}
