#pragma once

// The CLAP interface the wrapper is built against: Debian's copy of the CLAP 1.1 headers (package
// dpf-source) for everything it holds, and ClapExtraExtensions.h for the extensions it lacks.
// A plug-in built against 1.1 loads in every 1.x host.

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/plugin-features.h>
#include <clap/plugin.h>
#include <clap/process.h>
#include <clap/stream.h>
#include <clap/version.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>

#include "clap/ClapExtraExtensions.h"
