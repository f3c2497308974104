#include "reply_parser.h"

#include <simdjson.h>

namespace netcat {

namespace dom = simdjson::dom;

struct ReplyParser::Impl {
  // Keeps its buffers (sized for the largest datagram so far) and its
  // document from one datagram to the next.
  dom::parser parser;
  DecodedReply reply;
};

ReplyParser::ReplyParser() : impl_(std::make_unique<Impl>()) {}
ReplyParser::~ReplyParser() = default;

const DecodedReply& ReplyParser::decode(std::string_view bytes) {
  DecodedReply& r = impl_->reply;
  r.slow_.reset();
  r.tag_.reset();
  r.type_.reset();
  r.error_.reset();
  // simdjson checks that the text is UTF-8 and one complete JSON value, as
  // strictly as decode_reply; it reads a padded copy of the bytes.
  dom::element root;
  if (bytes.size() <= kMaxDatagram &&
      impl_->parser.parse(bytes.data(), bytes.size()).get(root) == simdjson::SUCCESS &&
      root.type() == dom::element_type::OBJECT) {
    // A name given twice counts with its last value.
    const dom::object object = root.get_object().value_unsafe();
    for (auto [name, value] : object) {
      if (name == "_tag") {
        r.tag_ = JsonView::of(value);
      } else if (name == "_type") {
        r.type_ = JsonView::of(value);
      } else if (name == "error") {
        r.error_ = JsonView::of(value);
      }
    }
    if (r.tag_) {
      r.body_ = JsonView::of(root);
      r.payload_ = JsonView::payload_of(root);
      return r;
    }
  }
  // Everything else, accepted or not, is decode_reply's to judge: a
  // failure with its message, or a datagram simdjson does not take (a byte
  // order mark, an integer beyond 64 bits, ...).
  r.slow_ = decode_reply(bytes);
  const nlohmann::json& body = r.slow_->body;
  r.body_ = JsonView(body);
  r.payload_ = JsonView::payload_of(body);
  r.tag_ = r.body_->find("_tag");
  r.type_ = r.body_->find("_type");
  r.error_ = r.body_->find("error");
  return r;
}

}  // namespace netcat
