// Management client of the local quorin edge: the request/reply protocol,
// the client and the desktop monitor's shared client, the escaping of the
// edge's text, and the reading of ports and keys the programs share. This
// module does not depend on Qt.
//
// The one include for users of the client library; netcat/row.h reads the
// rows a visitor receives. The command-line tool's own headers (its
// options, tables and JSON output) belong to the tool.
#pragma once

#include "netcat/client.h"
#include "netcat/protocol.h"
