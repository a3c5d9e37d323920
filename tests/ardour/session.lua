-- Drives Ardour's headless Lua session tool for the Ardour checks. What it does comes from the
-- environment, so that one file serves every step:
--   KL24_STEP      build: a new session "kl24" in KL24_SESSION with the stereo track "Main" (and
--                  "Key" when KL24_KEY is set), KL-24 first in line on Main, KL24_SET applied, saved;
--                  export: load the session, apply KL24_PRESET or KL24_BYPASS when given, export the
--                  session range to KL24_EXPORT as 32-bit float WAV, save when KL24_SAVE is set;
--                  inspect: print what Ardour reports of the plug-in
--   KL24_FORMAT    lv2 or vst3
--   KL24_SET       "id=value id=value": VST3 values normalised (as Ardour's controls hold them),
--                  LV2 values in the parameter's own units (its control ports')
--   KL24_LV2_URI   another LV2 plug-in in KL-24's place (the GUI checks' yardsticks); build step only
--   KL24_TOUCH     the Threshold lane in Touch mode, so that moves from the editor are recorded
AudioEngine:set_backend ("None (Dummy)", "", "")

local step = os.getenv ("KL24_STEP")
local format = os.getenv ("KL24_FORMAT")
local folder = os.getenv ("KL24_SESSION")
-- Both formats name their controls after the parameters.
local names = { threshold = "Threshold", ratio = "Ratio", drive = "Drive", contour = "Contour", mix = "Mix",
                adaptiveRecovery = "Adaptive Recovery", sidechainSource = "Sidechain Source", bypass = "Bypass" }

local function fail (message)
  print ("kl24: FAIL: " .. message)
  close_session ()
  os.exit (1)
end

local function plugin (session)
  local route = session:route_by_name ("Main")
  if route:isnil () then fail ("no track Main") end
  local processor = route:nth_plugin (0)
  if processor:isnil () then fail ("no plug-in on Main") end
  return route, processor
end

-- The plug-in's control for a parameter identifier, found by the parameter's name.
local function control (processor, id)
  local automatable = processor:to_automatable ()
  for param in automatable:all_automatable_params ():iter () do
    local ac = automatable:automation_control (param, false)
    if ac:name () == names[id] then
      return ac
    end
  end
  fail ("no control for " .. id)
end

local function countParameters (processor)
  local n = 0
  local automatable = processor:to_automatable ()
  for param in automatable:all_automatable_params ():iter () do
    local name = automatable:automation_control (param, false):name ()
    -- The LV2's hidden port controls (enable, free-wheeling) are Ardour's, not parameters.
    if name ~= "hidden" then n = n + 1 end
  end
  return n
end

if step == "build" then
  local session = create_session (folder, "kl24", 48000)
  if not session then fail ("could not create a session in " .. folder) end
  local tracks = session:new_audio_track (2, 2, nil, 1, "Main", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  if tracks:size () ~= 1 then fail ("no track") end
  if os.getenv ("KL24_KEY") then
    session:new_audio_track (2, 2, nil, 1, "Key", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  end
  local kind = format == "lv2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
  local id = format == "lv2" and "https://tolvane.audio/plugins/kl24-studio-compressor" or "KL-24 Studio Compressor"
  if os.getenv ("KL24_LV2_URI") then kind, id = ARDOUR.PluginType.LV2, os.getenv ("KL24_LV2_URI") end
  local processor = ARDOUR.LuaAPI.new_plugin (session, id, kind, "")
  if processor:isnil () then fail ("Ardour does not find the " .. format) end
  tracks:front ():add_processor_by_index (processor, 0, nil, true)
  if os.getenv ("KL24_KEY") then
    -- The Key track feeds the plug-in's sidechain input instead of the master bus, as Ardour's
    -- sidechain routing does it: a sidechain input on the plug-in, the track's outputs into it.
    local key = session:route_by_name ("Key")
    local main = tracks:front ()
    if not main:add_sidechain (processor) then fail ("Ardour could not add a sidechain input") end
    local insert = processor:to_insert ()
    local sidechain = insert:sidechain_input ()
    local audio = ARDOUR.DataType ("audio")
    -- The LV2 declares its sidechain as two more audio inputs, which Ardour gives one port and
    -- leaves unmapped: a second port, and the plug-in's inputs 3 and 4 fed from the two.
    while sidechain:n_ports ():n_audio () < 2 do
      sidechain:add_port ("", nil, audio)
    end
    if format == "lv2" then
      local map = ARDOUR.ChanMapping ()
      for pin = 0, 3 do map:set (audio, pin, pin) end
      insert:set_input_map (0, map)
    end
    key:output ():disconnect_all (nil)
    for c = 0, 1 do
      key:output ():audio (c):connect (sidechain:audio (c):name ())
    end
    print ("kl24: sidechain fed by " .. key:name ())
  end
  for pair in string.gmatch (os.getenv ("KL24_SET") or "", "%S+") do
    local key, value = pair:match ("^([^=]+)=(.+)$")
    control (processor, key):set_value (tonumber (value), PBD.GroupControlDisposition.NoGroup)
  end
  if os.getenv ("KL24_AUTOMATE") then
    -- Threshold at 0 dB for two seconds, then down to -40 dB within 50 ms (Ardour keeps the points in
    -- musical time, so one a sample apart would merge); the Play mode makes the export follow it.
    local threshold = control (processor, "threshold")
    local high, low = 0, -40
    if format == "vst3" then high, low = 1, 20 / 60 end
    local list = threshold:alist ()
    list:add (Temporal.timepos_t (0), high, false, true)
    list:add (Temporal.timepos_t (96000 - 2400), high, false, true)
    list:add (Temporal.timepos_t (96000), low, false, true)
    list:add (Temporal.timepos_t (4 * 48000), low, false, true)
    threshold:set_automation_state (ARDOUR.AutoState.Play)
  end
  if os.getenv ("KL24_TOUCH") then
    control (processor, "threshold"):set_automation_state (ARDOUR.AutoState.Touch)
  end
  -- Ardour hands control values to the plug-in in its next process cycles; let a second of them
  -- run before the plug-in's state is saved with the session.
  ARDOUR.LuaAPI.usleep (1000000)
  session:save_state ("")
  close_session ()

elseif step == "inspect" then
  local session = load_session (folder, "kl24")
  if not session then fail ("could not load the session") end
  local route, processor = plugin (session)
  print ("kl24: latency " .. processor:signal_latency ())
  print ("kl24: parameters " .. countParameters (processor))
  -- The factory presets as Ardour's preset menu offers them, by the labels it shows.
  local insert = processor:to_insert ():plugin (0)
  local found, wanted = 0, 0
  for label in string.gmatch (os.getenv ("KL24_PRESET_LABELS") or "", "[^|]+") do
    wanted = wanted + 1
    local record = insert:preset_by_label (label)
    if record and record.valid then found = found + 1 else print ("kl24: not listed: " .. label) end
  end
  print ("kl24: presets " .. found .. " of " .. wanted)
  close_session ()

elseif step == "export" then
  local session = load_session (folder, "kl24")
  if not session then fail ("could not load the session") end
  local route, processor = plugin (session)
  local preset = os.getenv ("KL24_PRESET")
  if preset then
    local insert = processor:to_insert ():plugin (0)
    local record = insert:preset_by_label (preset)
    if not record or not record.valid then fail ("Ardour lists no preset " .. preset) end
    if not insert:load_preset (record) then fail ("Ardour could not load the preset " .. preset) end
    print ("kl24: applied " .. record.label .. " " .. record.uri .. (record.user and " (user)" or " (factory)"))
  end
  if os.getenv ("KL24_BYPASS") then
    processor:deactivate ()
  end
  print ("kl24: latency " .. processor:signal_latency ())
  local export = session:simple_export ()
  export:set_name ("export")
  export:set_folder (os.getenv ("KL24_EXPORT"))
  if not export:set_preset ("9b1d3f1c-4e3a-4f0c-9c5e-6b2f4a7d8e01") then fail ("no export preset") end
  if not export:run_export () then fail ("the export failed") end
  if os.getenv ("KL24_SAVE") then session:save_state ("") end
  -- Everything is written; Ardour 7.3 may still crash while it tears the session down.
  print ("kl24: written")
  close_session ()
end
print ("kl24: done")
