<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>ui_statview::PeerProxy</name>
    <message numerus="yes">
        <source>%n 天前</source>
        <translation>
            <numerusform>%n day ago</numerusform>
            <numerusform>%n days ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 天后</source>
        <translation>
            <numerusform>in %n day</numerusform>
            <numerusform>in %n days</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 小时前</source>
        <translation>
            <numerusform>%n hour ago</numerusform>
            <numerusform>%n hours ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 小时后</source>
        <translation>
            <numerusform>in %n hour</numerusform>
            <numerusform>in %n hours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 分钟前</source>
        <translation>
            <numerusform>%n minute ago</numerusform>
            <numerusform>%n minutes ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 分钟后</source>
        <translation>
            <numerusform>in %n minute</numerusform>
            <numerusform>in %n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 秒前</source>
        <translation>
            <numerusform>%n second ago</numerusform>
            <numerusform>%n seconds ago</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 秒后</source>
        <translation>
            <numerusform>in %n second</numerusform>
            <numerusform>in %n seconds</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ui_statview::PeerTableModel</name>
    <message>
        <source>设备名称</source>
        <translation>Device name</translation>
    </message>
    <message>
        <source>通讯模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>tolvex mac地址</source>
        <translation>tolvex MAC address</translation>
    </message>
    <message>
        <source>tolvex 内网ip</source>
        <translation>tolvex IP address</translation>
    </message>
    <message>
        <source>本机对外通信ip:port</source>
        <translation>Public IP:port</translation>
    </message>
    <message>
        <source>最近活动时间</source>
        <translation>Last seen</translation>
    </message>
</context>
<context>
    <name>ui_statview::StatusLine</name>
    <message>
        <source>边缘节点报错：%1</source>
        <translation>the edge reported an error: %1</translation>
    </message>
    <message>
        <source>管理密码被拒绝 (-k / TOLVEXA_KEY)</source>
        <translation>management password refused (-k / TOLVEXA_KEY)</translation>
    </message>
    <message>
        <source>需要管理密码 (-k / TOLVEXA_KEY)</source>
        <translation>management password needed (-k / TOLVEXA_KEY)</translation>
    </message>
    <message>
        <source>应答格式错误</source>
        <translation>malformed answer</translation>
    </message>
    <message>
        <source>边缘节点未运行或端口不对 (-t)</source>
        <translation>the edge is not running, or the port is wrong (-t)</translation>
    </message>
    <message>
        <source>网络出错</source>
        <translation>network error</translation>
    </message>
    <message>
        <source>边缘节点无应答</source>
        <translation>the edge does not answer</translation>
    </message>
    <message>
        <source>边缘节点应答超时未完</source>
        <translation>the edge&apos;s answer did not finish in time</translation>
    </message>
    <message>
        <source>数据报被系统丢弃 (rmem_max)</source>
        <translation>datagrams dropped by the system (rmem_max)</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>刷新出错</source>
        <translation>refresh failed</translation>
    </message>
    <message>
        <source>复制状态</source>
        <translation>Copy status</translation>
    </message>
    <message>
        <source>复制错误信息</source>
        <translation>Copy error message</translation>
    </message>
    <message>
        <source>正在等待 %1 上的边缘节点应答…</source>
        <translation>Waiting for the edge at %1 to answer…</translation>
    </message>
    <message>
        <source>（已 %1 秒）</source>
        <translation> (%1 s so far)</translation>
    </message>
    <message>
        <source>未能从 %1 取得列表（自 %2 起）：%3</source>
        <translation>Could not get the list from %1 (since %2): %3</translation>
    </message>
    <message>
        <source>%1，更新于 %2</source>
        <translation>%1, updated at %2</translation>
    </message>
    <message>
        <source>；刷新失败：%1</source>
        <translation>; refresh failed: %1</translation>
    </message>
    <message>
        <source>；正在等待应答（已 %1 秒）</source>
        <translation>; waiting for an answer (%1 s so far)</translation>
    </message>
    <message>
        <source>；正在搜索…</source>
        <translation>; searching…</translation>
    </message>
    <message>
        <source>；搜索式无效：%1</source>
        <translation>; invalid search pattern: %1</translation>
    </message>
    <message>
        <source>；搜索超过 1 秒，已放弃，显示全部行</source>
        <translation>; the search took over 1 second and was given up; showing all rows</translation>
    </message>
    <message>
        <source>边缘节点：%1</source>
        <translation>Edge: %1</translation>
    </message>
    <message numerus="yes">
        <source>共 %n 个客户端</source>
        <translation>
            <numerusform>%n client</numerusform>
            <numerusform>%n clients</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>显示 %1 / %n 个客户端</source>
        <translation>
            <numerusform>showing %1 of %n client</numerusform>
            <numerusform>showing %1 of %n clients</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ui_statview::TableCopy</name>
    <message>
        <source>复制行</source>
        <translation>Copy rows</translation>
    </message>
    <message>
        <source>复制单元格</source>
        <translation>Copy cell</translation>
    </message>
</context>
<context>
    <name>ui_statview::Window</name>
    <message>
        <source>tolvex网络客户端列表(不包括本机)</source>
        <translation>Tolvex network clients (this computer not included)</translation>
    </message>
    <message>
        <source>&amp;搜索:</source>
        <translation>&amp;Search:</translation>
    </message>
    <message>
        <source>Tolvexa Device Monitor</source>
        <translation>Tolvexa Device Monitor</translation>
    </message>
</context>
</TS>
