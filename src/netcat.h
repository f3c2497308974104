// Management client of the local quorin edge: the request/reply protocol,
// the client and the desktop monitor's shared client, and the text output
// forms of the command-line tool. This module does not depend on Qt.
//
// The one include for users of the module. The headers it does not include
// (reply decoding, socket layer, text forms, the command-line front end)
// belong to the module, its tests and its benchmarks.
#pragma once

#include "netcat/client.h"
#include "netcat/json_view.h"
#include "netcat/protocol.h"
#include "netcat/text_output.h"
