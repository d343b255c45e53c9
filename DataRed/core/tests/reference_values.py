#!/usr/bin/env python3
"""Prints the reference values kept in SmoothingTest.cpp and SpectrumMathTest.cpp.

They come from SciPy's own Savitzky-Golay coefficients and natural cubic spline,
independently of the code under test. Run once by hand; the tests keep the output.
"""
import numpy as np
from scipy.interpolate import CubicSpline
from scipy.signal import savgol_coeffs

n = 40
i = np.arange(n)
# Dataset order: index 0 holds the highest binding energy.
counts = (1200 + 15 * i + 5000 * np.exp(-((i - 17) / 3.5) ** 2) + 300 * np.exp(-((i - 29) / 2.0) ** 2)
          + ((i * 37) % 23) * 4).astype(int)
print("counts", list(counts))

# 9-point quartic smoothing at the centres whose window lies inside the counts.
weights = savgol_coeffs(9, 4)
print("weights x 429", np.round(weights * 429, 9))
print("smoothed", np.round(np.convolve(counts.astype(float), weights[::-1], mode="valid"), 6))

# Natural cubic spline through the counts on 280 + 0.5 k eV (ascending energy),
# evaluated on 280.3 + 0.7 k below the top of the grid and scaled by 0.7 / 0.5.
spline = CubicSpline(280 + 0.5 * i, counts[::-1].astype(float), bc_type="natural")
low, step = 280.3, 0.7
points = int(np.floor((280 + 0.5 * n - low) / step))
print("resampled", np.round(spline(low + step * np.arange(points)) * step / 0.5, 6))
