#pragma once
// Quadratic Bezier arithmetic for the rounded corners of curve paths.

#include "platform/math/Math.h"

class CurveUtility {
 public:
  // The point at t (clamped to [0, 1]) of the curve from start to end pulled towards middle.
  static Vector3 CalculateBezier(Vector3 start, Vector3 middle, Vector3 end, float t);

  // The points at t = 0, smooth, 2 * smooth, ... (summed in single precision) while t < 1,
  // produced one at a time as the sequence is walked.
  class BezierPoints {
   public:
    class Iterator {
     public:
      Vector3 operator*() const { return CalculateBezier(_owner->_start, _owner->_middle, _owner->_end, _t); }
      Iterator& operator++() {
        _t += _owner->_smooth;
        return *this;
      }
      bool operator==(const Iterator& o) const { return Done() == o.Done(); }
      bool operator!=(const Iterator& o) const { return !(*this == o); }

     private:
      friend class BezierPoints;
      Iterator(const BezierPoints* owner, bool end) : _owner(owner), _end(end) {}
      bool Done() const { return _end || !(_t < 1.0f); }
      const BezierPoints* _owner;
      float _t = 0;
      bool _end;
    };
    Iterator begin() const { return Iterator(this, _smooth <= 0 || !(_smooth == _smooth)); }
    Iterator end() const { return Iterator(this, true); }

   private:
    friend class CurveUtility;
    BezierPoints(Vector3 s, Vector3 m, Vector3 e, float smooth) : _start(s), _middle(m), _end(e), _smooth(smooth) {}
    Vector3 _start, _middle, _end;
    float _smooth;
  };
  // A step of 0 or less would never reach 1: such a sequence is empty, with an error logged.
  static BezierPoints CalculateBezierPoints(Vector3 start, Vector3 middle, Vector3 end, float smooth);
};
