#pragma once
// The Gaussian-Lorentzian line shape sampled on a region's grid, and its slopes by each parameter, as the model's
// peaks draw them.
#include <cstdint>

#include "WideVectors.h"

namespace PKFIT {

struct LineShape {
  double mean;
  double gaussHeight;
  double lorentzHeight;
  double f;             // Gaussian scale W / (2 sqrt(ln 2))
  double lorentzScale;  // 4 / W^2
  double skew;          // asymmetry / W
};

// The grid the line shape is sampled on: the energies x0 + i * step of its n points.
struct Grid {
  const double* x;
  double x0;
  double step;
  std::int32_t n;
};

// The line shape of a peak with the values of its five parameters in type order; h, g and w are the height, the
// G/L share and the width it draws with.
LineShape ShapeOf(const double (&values)[5], double& h, double& g, double& w);

// The line shape at the grid's points into y; the second form adds each point to the envelope as well.
void SampleLineShape(const LineShape& shape, const Grid& grid, double* y);
void SampleLineShapeAdding(const LineShape& shape, const Grid& grid, double* y, double* envelope);
void AddProfile(const double* profile, std::int32_t n, double* envelope);

// Rows of n values each: d/d mean, height, width, G/L, asymmetry of the line shape with the given height h,
// G/L share g, width w and asymmetry a, at the same points and over the same reach as SampleLineShape.
struct GradientRows {
  double* mean;
  double* height;
  double* width;
  double* gauss;
  double* asymmetry;
};

void SampleLineShapeGradient(const LineShape& shape, double h, double g, double w, double x0, double step,
                             std::int32_t n, const GradientRows& rows);

}  // namespace PKFIT
