/*
 * Builds the peer rows the simulated edge reports: a fixed demo set, any number of peers derived
 * from their index, or rows read from a JSON file. Each row's fixed members are serialised once
 * into PeerRow::members. Demo and generated peers also get three Clocks, and append_row_members
 * writes their times after the fixed members at each answer. supernode_rows builds two fixed
 * supernode objects whose uptimes grow from the simulator's start.
 */
#include "peers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "sim_error.h"
#include "wire.h"

namespace edge_sim {
namespace {

using ojson = nlohmann::ordered_json;

// The order matches PeerRow::clocks by index, and index 2 is the one that also gets seen_shift.
const char* const kClockNames[3] = {"last_p2p", "last_sent_query", "last_seen"};

// Public addresses of peers come from the documentation ranges, so demo
// screenshots and logs never show a real host.
const char* const kPublicNets[3] = {"192.0.2", "198.51.100", "203.0.113"};

// Strips the first and last character of the compact text, so an object "{...}" yields its members
// alone and "{}" yields an empty string.
std::string members_of(const ojson& row) {
  const std::string text = json_text(row);
  return text.substr(1, text.size() - 2);
}

PeerRow make_peer(const std::string& desc, const std::string& mode, const std::string& ip4addr,
                  const std::string& macaddr, const std::string& sockaddr, int local,
                  int purgeable, std::array<Clock, 3> clocks) {
  // ordered_json keeps insertion order, so the members appear in the datagram in exactly this
  // order.
  ojson row;
  row["mode"] = mode;
  row["ip4addr"] = ip4addr;
  row["purgeable"] = purgeable;
  row["local"] = local;
  row["macaddr"] = macaddr;
  row["sockaddr"] = sockaddr;
  row["desc"] = desc;
  PeerRow p;
  p.members = members_of(row);
  p.moving_times = true;
  p.clocks = clocks;
  p.desc = desc;
  p.macaddr = macaddr;
  p.sockaddr = sockaddr;
  return p;
}

struct DemoPeer {
  const char* desc;
  const char* mode;
  int host;  // in 10.0.0.0/24
  const char* macaddr;
  const char* sockaddr;
  int local;
  int purgeable;
  int seen_period_s;
};

const DemoPeer kDemoPeers[] = {
    {"laptop-lin", "p2p", 5, "0A:1B:2C:3D:4E:5F", "203.0.113.7:50001", 0, 1, 12},
    {"nas-home", "p2p", 2, "02:11:32:A4:07:C1", "192.0.2.44:7654", 1, 0, 9},
    {"desktop-win11", "p2p", 11, "5C:F3:70:8B:21:0E", "198.51.100.23:61022", 0, 1, 15},
    {"pi-garage", "pSp", 23, "B8:27:EB:4F:90:12", "203.0.113.88:40312", 0, 1, 30},
    {"王伟的笔记本", "p2p", 17, "3C:22:FB:61:D0:9A", "198.51.100.140:53870", 0, 1, 10},
    {"客厅电视", "pSp", 31, "A0:D0:DC:12:7E:45", "192.0.2.201:49152", 1, 1, 45},
    {"build-server", "p2p", 3, "00:1E:67:C2:55:10", "203.0.113.19:7655", 0, 0, 8},
    {"phone-anna", "pSp", 42, "F2:6B:0C:33:8D:E7", "198.51.100.77:38114", 0, 1, 60},
    {"office-printer", "p2p", 50, "00:80:77:5A:1C:03", "192.0.2.13:50777", 1, 0, 20},
    {"tablet-kids", "pSp", 64, "86:4E:2A:91:B3:F8", "203.0.113.150:60001", 0, 1, 40},
    {"camera-porch", "p2p", 71, "EC:71:DB:08:6F:2D", "192.0.2.97:45219", 0, 1, 25},
    {"vm-gitlab", "p2p", 8, "52:54:00:7C:E1:36", "198.51.100.5:7654", 0, 0, 6},
};

// Last contacts of a peer seen every seen_period_s: direct traffic and
// queries are rarer than keep-alives.
std::array<Clock, 3> clocks_for(int seen_period_s, int salt) {
  // For example, a period of 12 with salt 5 gives clocks (84, phase 5), (36, phase 15) and (12,
  // phase 35 % 12 = 11). Every period stays above zero because the demo table's periods start at 6
  // and generated ones at 5.
  const int p2p = seen_period_s * 7;
  const int query = seen_period_s * 3;
  return {Clock{p2p, salt % p2p}, Clock{query, (salt * 3) % query},
          Clock{seen_period_s, (salt * 7) % seen_period_s}};
}

// Only the low byte counts, so 0x1234 gives "34".
std::string hex2(unsigned v) {
  static const char digits[] = "0123456789ABCDEF";
  return {digits[(v >> 4) & 15], digits[v & 15]};
}

// Left-pads with zeros and leaves longer numbers unchanged: 7 at width 3 gives "007".
std::string padded(long n, size_t width) {
  std::string s = std::to_string(n);
  return std::string(width > s.size() ? width - s.size() : 0, '0') + s;
}

// Virtual address of the i-th generated peer; .1 is left for this edge.
// Small sets stay in one /24 like the demo; large ones spread over 10/8.
std::string generated_ip4addr(long i, long n) {
  const long host = i + 2;
  if (n <= 253) return "10.0.0." + std::to_string(host) + "/24";
  return "10." + std::to_string((host >> 16) & 255) + "." + std::to_string((host >> 8) & 255) +
         "." + std::to_string(host & 255) + "/8";
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads in 64 KiB chunks; the unique_ptr closes the file on every exit, including the throws.
std::string read_file(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) throw SimError("cannot read rows file '" + path + "': " + std::strerror(errno));
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, n);
  // fread returns 0 both at end of file and on error, so ferror tells the two apart.
  if (std::ferror(f.get())) throw SimError("cannot read rows file '" + path + "'");
  return text;
}

// A missing or non-string member gives an empty string, so a numeric "desc" becomes "".
std::string text_member(const ojson& row, const char* name) {
  auto it = row.find(name);
  return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// number is 1-based and only names the row in messages.
PeerRow file_row(const ojson& row, size_t number, const std::string& path) {
  const std::string where = "row " + std::to_string(number) + " of '" + path + "'";
  if (!row.is_object()) throw SimError(where + " is not a JSON object");
  // frame_start already writes "_tag" and "_type" first, so the row may not repeat them.
  for (const char* reserved : {"_tag", "_type"}) {
    if (row.contains(reserved)) {
      throw SimError(where + " has the member \"" + reserved + "\", which replies reserve");
    }
  }
  PeerRow p;
  p.members = members_of(row);
  // The overhead is the frame for "999", the longest tag, so the check holds for every tag. File
  // rows have no moving times, so their size never grows after this check.
  const size_t size = p.members.size() + row_frame_overhead();
  if (size > kMaxReply) {
    throw SimError(where + " would make a reply datagram of " + std::to_string(size) +
                   " bytes; at most " + std::to_string(kMaxReply) + " are allowed");
  }
  p.desc = text_member(row, "desc");
  p.macaddr = text_member(row, "macaddr");
  p.sockaddr = text_member(row, "sockaddr");
  return p;
}

}  // namespace

std::vector<PeerRow> demo_peers() {
  std::vector<PeerRow> out;
  int salt = 0;
  for (const DemoPeer& d : kDemoPeers) {
    // salt rises by 5 per peer, giving each peer different phases so their times do not all move
    // at the same second.
    out.push_back(make_peer(d.desc, d.mode, "10.0.0." + std::to_string(d.host) + "/24",
                            d.macaddr, d.sockaddr, d.local, d.purgeable,
                            clocks_for(d.seen_period_s, salt += 5)));
  }
  return out;
}

PeerRow generated_peer(long i, long n) {
  static const char* const kKinds[] = {"laptop", "desktop", "nas",    "pi",      "phone",
                                       "tablet", "server",  "camera", "printer", "router"};
  // The width is the digit count of n, so names sort: with n = 1000, i = 0 gives "laptop-0001".
  const size_t width = std::to_string(n).size();
  const unsigned u = static_cast<unsigned>(i);
  const std::string desc = std::string(kKinds[i % 10]) + "-" + padded(i + 1, width);
  // The first octet 02 sets the locally administered bit, and the remaining four octets are the
  // bytes of i, so MACs differ for every i below 2^32.
  const std::string mac = "02:54:" + hex2(u >> 24) + ":" + hex2(u >> 16) + ":" + hex2(u >> 8) +
                          ":" + hex2(u);
  const std::string sockaddr = std::string(kPublicNets[i % 3]) + "." +
                               std::to_string(1 + (i / 3) % 254) + ":" +
                               std::to_string(1024 + (i * 7919) % 64000);
  // Every fifth peer is "pSp", every seventh is local, every tenth is not purgeable, and
  // keep-alive periods run from 5 to 60 s.
  return make_peer(desc, i % 5 == 4 ? "pSp" : "p2p", generated_ip4addr(i, n), mac, sockaddr,
                   i % 7 == 0 ? 1 : 0, i % 10 == 0 ? 0 : 1,
                   clocks_for(5 + static_cast<int>(i % 56), static_cast<int>(i % 9973)));
}

std::vector<PeerRow> generated_peers(long n) {
  std::vector<PeerRow> out;
  out.reserve(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) out.push_back(generated_peer(i, n));
  return out;
}

std::vector<PeerRow> peers_from_file(const std::string& path) {
  ojson rows;
  try {
    // Errors from read_file are already SimError and pass through; only parse errors are
    // rewrapped.
    rows = ojson::parse(read_file(path));
  } catch (const ojson::exception& e) {
    throw SimError("rows file '" + path + "' is not JSON: " + e.what());
  }
  if (!rows.is_array()) throw SimError("rows file '" + path + "' must hold a JSON array of objects");
  std::vector<PeerRow> out;
  // Rows keep the file's order, and an empty array gives no peers.
  for (size_t i = 0; i < rows.size(); ++i) out.push_back(file_row(rows[i], i + 1, path));
  return out;
}

void append_row_members(const PeerRow& peer, std::int64_t now, std::string& out) {
  out += peer.members;
  if (!peer.moving_times) return;
  for (size_t i = 0; i < 3; ++i) {
    out += ",\"";
    out += kClockNames[i];
    out += "\":";
    // Each clock member is written with a leading comma because members is non-empty for these
    // peers.
    out += std::to_string(peer.clocks[i].at(now) + (i == 2 ? peer.seen_shift : 0));
  }
}

std::vector<nlohmann::ordered_json> supernode_rows(std::int64_t now, std::int64_t started) {
  // Seconds since the start are added to fixed base uptimes, so the uptimes grow while the
  // simulator runs.
  const std::int64_t running = now - started;
  const Clock seen{10, 3};
  return {
      ojson{{"version", "3.1.1"}, {"current", 1}, {"macaddr", "02:5A:11:90:3E:01"},
            {"sockaddr", "198.51.100.10:7654"}, {"uptime", 1834207 + running},
            {"purgeable", 0}, {"selection", "load 12"}, {"last_seen", seen.at(now)}},
      ojson{{"version", "3.0.4"}, {"current", 0}, {"macaddr", "02:5A:11:90:3E:02"},
            {"sockaddr", "203.0.113.200:7654"}, {"uptime", 2947113 + running},
            {"purgeable", 0}, {"selection", "load 31"}, {"last_seen", seen.at(now) - 10}},
  };
}

}  // namespace edge_sim
