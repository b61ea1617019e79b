// SPDX-License-Identifier: MIT
// Why the add-on refused a stream or failed on it, told from what the
// streams around it met, in the words of diagnosis.h.
#ifndef HOST_REFUSAL_H
#define HOST_REFUSAL_H

#include <string>

#include "diagnosis.h"
#include "recording_stream.h"

// Why Identify refused the stream the add-on read through `in`: what the
// file is where it is another image format's, else the rule its first
// sprite breaks (see refusal_rules.h).
result identify_refusal(const RecordingStream& in, const std::string& in_name);

// Why Translate answered B_NO_TRANSLATOR, from what its reads met.
result translate_refusal(const RecordingStream& in, const std::string& in_name);

// Why a translation that was not refused failed, from what the streams
// around the add-on saw: `in` could not be read or `out` written, or else
// the add-on could not have its buffers.
result translate_failure(const RecordingStream& in, const std::string& in_name, const RecordingStream& out,
                         const std::string& out_name);

#endif
