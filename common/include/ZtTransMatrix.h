#ifndef ZTTRANSMATRIX_H
#define ZTTRANSMATRIX_H

namespace ZtCommonNS {

// A 2D affine transformation: (x, y) maps to (a x + c y + e, b x + d y + f).
// (a, b) is the image of the x axis, (c, d) that of the y axis, (e, f) the
// translation.
class ZtTransMatrix {
public:
    ZtTransMatrix() : a(1), b(0), c(0), d(1), e(0), f(0) {}
    ZtTransMatrix(float a_, float b_, float c_, float d_, float e_, float f_)
        : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_)
    {
    }

    // Replaces the matrix by its inverse and returns true; a singular matrix
    // (a pivot of magnitude 2^-23 or less) becomes the identity and gives false.
    bool inverse();
    // The same as inverse().
    bool reverse() { return inverse(); }
    // Angle of the image of the x axis (of the y axis), in radians.
    float getAngleX() const;
    float getAngleY() const;
    // True when the matrix reverses orientation.
    bool isMirror() const;

    float a, b, c, d, e, f;
};

} // namespace ZtCommonNS

#endif
