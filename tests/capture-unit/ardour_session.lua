-- Drives SorvAU in Ardour's headless Lua session, as a user would in the editor. Run twice:
--   SORV_ARDOUR_PHASE=record  creates a session with two stereo tracks, each with the plug-in
--     first in its chain, fed by the Dummy backend's sine inputs; records about two seconds on
--     both (measured on the transport, not the wall clock), sends both in one go, and saves.
--   SORV_ARDOUR_PHASE=reload  opens the saved session in a fresh process, as after a restart
--     (reloading within one process leaves this Ardour's process threads hanging at exit).
-- Lines starting with "result " are read by the test; "fail " ends the run.
-- SORV_ARDOUR_SESSION names the session's folder (it must not exist before recording).

local uri = "urn:sorv:SorvAU"
local folder = os.getenv("SORV_ARDOUR_SESSION")
local name = "capture"
local rate = 48000
local seconds = 2
-- Control inputs in the order of the plug-in's ports.
local RECORD, SEND = 0, 1

local function fail(message)
  print("fail " .. message)
  os.exit(1)
end

local function waitUntil(condition, limitSeconds)
  local start = ARDOUR.LuaAPI.monotonic_time()
  while not condition() do
    if ARDOUR.LuaAPI.monotonic_time() - start > limitSeconds * 1e6 then return false end
    sleep(0.005)
  end
  return true
end

local function capturePlugins()
  local found = {}
  for route in Session:get_routes():iter() do
    local processor = route:nth_plugin(0)
    if not processor:isnil() and processor:to_insert():plugin(0):unique_id() == uri then
      found[#found + 1] = {route = route, processor = processor}
    end
  end
  table.sort(found, function(a, b) return a.route:name() < b.route:name() end)
  return found
end

-- Waits until `count` captures are written whole into the group folder (the plug-ins write them
-- on Ardour's worker threads, a temporary ".partial" file first), however long a busy machine
-- takes.
local function waitForCaptures(count)
  local captures = os.getenv("SORV_CAPTURE_GROUP_DIR") .. "/sorv-captures"
  local function written()
    local whole, partial = 0, 0
    local listing = io.popen('ls -A "' .. captures .. '" 2>/dev/null')
    for entry in listing:lines() do
      if entry:match("%.partial$") then partial = partial + 1 else whole = whole + 1 end
    end
    listing:close()
    return whole >= count and partial == 0
  end
  if not waitUntil(written, 120) then fail("the captures were never written") end
end

local function setAll(plugins, control, value)
  for _, p in ipairs(plugins) do
    if not ARDOUR.LuaAPI.set_processor_param(p.processor, control, value) then fail("control refused") end
  end
end

if not folder then fail("SORV_ARDOUR_SESSION is not set") end
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_device_name("Sine Wave")
AudioEngine:set_sample_rate(rate)
AudioEngine:set_buffer_size(1024)
if AudioEngine:start(false) ~= 0 then fail("the Dummy backend did not start") end

local function record()
  if not create_session(folder, name, rate) then fail("no session") end

  local tracks = Session:new_audio_track(2, 2, nil, 2, "Take", -1, ARDOUR.TrackMode.Normal, true)
  for track in tracks:iter() do
    -- The tracks aren't record-armed, so while rolling they would play their (empty) playlists.
    track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
    local plugin = ARDOUR.LuaAPI.new_plugin(Session, uri, ARDOUR.PluginType.LV2, "")
    if plugin:isnil() then fail("Ardour does not find " .. uri) end
    if track:add_processor_by_index(plugin, 0, nil, true) ~= 0 then fail("plug-in not added") end
  end
  local plugins = capturePlugins()
  if #plugins ~= 2 then fail("expected the plug-in on two tracks") end
  local info = plugins[1].processor:to_insert():plugin(0)
  print("result maker " .. info:maker())

  Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  if not waitUntil(function() return Session:transport_rolling() end, 60) then fail("transport did not roll") end
  local from = Session:transport_sample()
  setAll(plugins, RECORD, 1)
  if not waitUntil(function() return Session:transport_sample() - from >= seconds * rate end, 60) then
    fail("transport stalled")
  end
  -- Disarm and send on every track at once, as automation on several tracks would: the
  -- controls are set microseconds apart, so the sends nearly always share a process cycle and
  -- often a millisecond, which the second capture's numbered name then shows.
  setAll(plugins, RECORD, 0)
  setAll(plugins, SEND, 1)
  print("result recorded_frames " .. (Session:transport_sample() - from))
  waitForCaptures(2)
  -- Ardour leaves trigger controls where they were set; a user clicks Send off again.
  setAll(plugins, SEND, 0)
  -- Saved armed on the second track only, to see the controls come back as they were.
  ARDOUR.LuaAPI.set_processor_param(plugins[2].processor, RECORD, 1)
  sleep(0.1)
  Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  if Session:save_state("", false, false, false, false, false) ~= 0 then fail("session not saved") end
end

local function reload()
  if not load_session(folder, name) then fail("session not reloaded") end
  local reloaded = capturePlugins()
  print("result reloaded_plugins " .. #reloaded)
  for _, p in ipairs(reloaded) do
    local plugin = p.processor:to_insert():plugin(0)
    print(string.format("result reloaded %s parameters=%d active=%s record=%g send=%g", p.route:name(),
                        plugin:parameter_count(), tostring(p.processor:active()),
                        ARDOUR.LuaAPI.get_processor_param(p.processor, RECORD, true),
                        ARDOUR.LuaAPI.get_processor_param(p.processor, SEND, true)))
  end
  if #reloaded ~= 2 then return end
  -- The second track came back armed: a short take on it, sent, shows the reloaded plug-in at work.
  Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  if not waitUntil(function() return Session:transport_sample() >= rate / 2 end, 60) then fail("transport stalled") end
  ARDOUR.LuaAPI.set_processor_param(reloaded[2].processor, RECORD, 0)
  ARDOUR.LuaAPI.set_processor_param(reloaded[2].processor, SEND, 1)
  waitForCaptures(3)
end

local phase = os.getenv("SORV_ARDOUR_PHASE")
if phase == "record" then
  record()
elseif phase == "reload" then
  reload()
else
  fail("SORV_ARDOUR_PHASE must be record or reload")
end
print("result done")
