// Computation of the exponential and logarithm blocks 10EXP, EEXP, LN, LG10.
//
// Each takes the 32-bit input, computes in double precision and returns the
// 32-bit result. Arguments beyond the upper bound of an exponential give
// +OverflowValue; a logarithm of zero, a negative value or a non-number gives
// -OverflowValue.
#pragma once

float Exp10Value(float x);
float EexpValue(float x);
float LnValue(float x);
float Lg10Value(float x);
