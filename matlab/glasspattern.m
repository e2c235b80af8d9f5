function [img, info] = glasspattern(varargin)
%GLASSPATTERN  A Glass pattern as a matrix: the renderer's pixels for the same settings.
%   IMG = GLASSPATTERN('name', value, ...) draws the pattern the settings give and returns it as
%   a height x width uint8 matrix, top row first. Settings are the renderer's options with - as
%   _ ('dot_size', 'coherence', 'geometry', ...); lengths take a number of pixels or a text with
%   its unit ('15arcmin', '0.5deg') given 'ppd' or the screen ('viewing_distance_cm',
%   'screen_width_cm', 'screen_width_px'). Also:
%     'seed'        the random seed, 0 to 2^64 - 1 (a uint64 or a text beyond 2^53); drawn from
%                   the clock when not given (INFO.seed gives it)
%     'frame'       frame k of the seed's dynamic sequence (0, the seed's own drawing)
%     'signal_mask' the signal region as a matrix of the canvas's size, non-zero inside
%     'dtype'       'uint8' (the default), 'uint16' (round(v * 257), as a 16-bit PNG holds) or
%                   'double' (the grey levels before rounding)
%   [IMG, INFO] = GLASSPATTERN(...) also returns the drawing's metadata as a struct: settings,
%   seeds, counts and the SHA-256 of the pixels, as the renderer's --metadata writes them.
%
%   A bad value raises an error whose identifier is glasspattern:setting (glasspattern:type for
%   a value of the wrong class, glasspattern:usage for a call that is not name-value pairs,
%   glasspattern:memory) and whose message names the setting.
%
%   In Psychtoolbox, one texture a frame:
%     tex = Screen('MakeTexture', window, glasspattern('seed', 7, 'frame', k, 'lifetime', 4));
%
%   See also GLASSPATTERN_PAIRS, GLASSPATTERN_METHODS.
  try
    if nargout > 1
      [img, info] = glasspattern_engine('render', varargin{:});
    else
      img = glasspattern_engine('render', varargin{:});
    end
  catch err
    glasspattern_raise(err);
  end
end
