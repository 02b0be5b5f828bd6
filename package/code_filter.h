#pragma once
#include <stdint.h>

// The code filter of solid blocks. In x86 and x64 machine code the 4-byte
// operand of a relative CALL (E8) says how far away its target is, so the
// many calls to one function are all different bytes. The filter writes the
// target itself in their place (the operand plus the position after the
// instruction, counted from the node's start), and repeated calls become
// repeated bytes, which the coder finds as matches. Relative JMPs (E9) are
// left: mostly short jumps within a function, they repeat little, and
// taking them made real programs larger.
//
// Every E8 byte in the code is taken for such an instruction, and
// the scan goes on after its operand, so that choice depends on the opcode
// byte alone, which the filter never changes: the decoder's scan passes the
// same places as the encoder's. Only operands that could reach inside the
// node are changed (within 2^k of zero, k the bit length of the node's
// size), and the sum is kept to k + 1 bits, sign-extended, so they stay
// such operands; any other stays as it is. The transform is thus
// reversible for any bytes, code or not.

// The filters a block's head may name: x86 code (CALL), and x64
// code, where the 4-byte offsets of RIP-relative operands (MOV, LEA and
// indirect CALL and JMP, as imports are called) are made absolute too.
const uint8_t CODE_FILTER_X86 = 1;
const uint8_t CODE_FILTER_X64 = 2;

// A stretch of a node's data that holds machine code: `length` bytes from
// byte `start` of the node.
struct CodeRange {
    uint32_t start;
    uint32_t length;
};

// The encoder's direction: operands to targets, in place, by `filter`, in
// the range of a node of `size` bytes.
void FilterCode(uint8_t* node, uint32_t size, const CodeRange& range, uint8_t filter);
// The decoder's direction: targets back to operands, in place.
void UnfilterCode(uint8_t* node, uint32_t size, const CodeRange& range, uint8_t filter);

// Where the decoder's scan of one node stands when the node comes in pieces:
// the range it is in, and its place there.
struct CodeScan {
    uint32_t range = 0;    // index of the range being scanned
    uint32_t next = 0;     // the scan's next place, from the range's start
    uint32_t settled = 0;  // the end of the last operand taken, from the range's start
    uint8_t before = 0;    // the node's byte before `next`
};

// The decoder's direction for a node that comes in pieces, as a window
// expands it: `piece` holds its bytes [from, to) of `size`. Maps the
// operands that lie wholly inside and answers up to where the piece is
// final; the caller hands in the bytes from there again, with those that
// follow, and `to` == `size` finishes the node. The result is the same as
// UnfilterCode's over the whole node, however it is cut.
uint32_t UnfilterCodePiece(uint8_t* piece, uint32_t from, uint32_t to, uint32_t size,
                           const CodeRange* ranges, uint32_t count, uint8_t filter,
                           CodeScan& scan);
