#pragma once
// How hard the second-format encoder looks for matches and how often it
// parses a chunk (builder/compress/solid_encoder.h).

struct SolidEffort {
    unsigned chainDepth;  // match candidates looked at per position
    unsigned niceLength;  // a match this long is taken without looking further
    unsigned passes;      // parses, each priced with the codes of the one before
};
SolidEffort SolidEffortBest();
SolidEffort SolidEffortFast();
