#pragma once

// The rate-control equation of the mpegvideo encoders ("tex^qComp"): the library evaluates
// it for every picture and stops the whole program on an assertion when the result is not
// a positive number of bits, so an equation is checked before a job takes it.

#include <string>

// Empty when the library's evaluator accepts the equation, with the encoder's constants and
// functions, and it gives a finite number for every kind of picture; otherwise the message
// to show (ending in a line feed). An empty equation is the encoder's own and usable.
std::string rc_equation_problem(const char* equation);
